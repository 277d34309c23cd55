// A large download that the server cuts at half, continued: how many bytes the server had to send
// again, against the file's size (goal: at most 1 %). The file is sparse on the server's side, so it
// is made at once; the local copy is written whole. Arguments: [size in MB, default 1024].
#include "FtpServer.h"
#include "Sandbox.h"
#include "remote/FtpCommand.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Sandbox box;
    const qint64 size = (argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024) << 20;

    FtpServer::Options options;
    options.cutAfterBytes = size / 2;
    options.logLines = true;
    auto server = FtpServer::start(FtpServer::Kind::Pyftpdlib, options);
    if (!server) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(FtpServer::lastError()));
        return 1;
    }
    QFile file(server->path(QStringLiteral("large.bin")));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
        std::fprintf(stderr, "cannot make the file\n");
        return 1;
    }
    file.close();

    Inet inet;
    inet.setRemoteHost(server->host());
    inet.setRemotePort(server->port());
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    const QString target = box.makeDir(QStringLiteral("local")) + QStringLiteral("/large.bin");
    QElapsedTimer clock;
    clock.start();
    {
        InetOperation operation(inet);
        // The size as a listing would show it: a file this large keeps its part.
        operation.run(FtpCommand::get(QStringLiteral("/large.bin"), target, size));
    }
    const qint64 elapsed = clock.elapsed();
    qint64 sent = 0;
    for (const qint64 count : server->sentCounts())
        sent += count;
    const qint64 again = sent - size;
    std::printf("download of %lld MB cut at half and continued: %lld ms, %s\n",
                static_cast<long long>(size >> 20), static_cast<long long>(elapsed),
                inet.ResponseCode() == 226 ? "complete" : "FAILED");
    std::printf("local file %lld bytes; server sent %lld bytes in %lld transfers\n",
                static_cast<long long>(QFileInfo(target).size()), static_cast<long long>(sent),
                static_cast<long long>(server->sentCounts().size()));
    std::printf("bytes sent again: %lld of %lld, %.3f %% of the file (goal: at most 1 %%)\n",
                static_cast<long long>(again), static_cast<long long>(size),
                100.0 * double(again) / double(size));
    return QFileInfo(target).size() == size && again * 100 <= size ? 0 : 1;
}
