// A large download cut at half, continued: how many bytes had to cross the line again, against the
// file's size (goal: at most 1 %). Over FTP the server cuts the line and counts what it sent; over
// SFTP a relay in front of sshd cuts it and counts what it carried (SSH's own framing included). The
// file is sparse on the server's side, so it is made at once; the local copy is written whole.
// Arguments: [size in MB, default 1024].
#include "FtpServer.h"
#include "LineRelay.h"
#include "Sandbox.h"
#include "SshServer.h"
#include "remote/FtpCommand.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

bool makeSparse(const QString& path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// Downloads the file in one operation (a cut continues within it); the time it took, in ms.
qint64 download(Inet& inet, const QString& remote, const QString& target, qint64 size) {
    QElapsedTimer clock;
    clock.start();
    InetOperation operation(inet);
    // The size as a listing would show it: a file this large keeps its part.
    operation.run(FtpCommand::get(remote, target, size));
    if (inet.ResponseCode() != 0 && QFileInfo(target).size() != size)
        std::fprintf(stderr, "the download failed: %d %s\n", inet.ResponseCode(),
                     qPrintable(inet.ResponseInfo()));
    return clock.elapsed();
}

// Prints the case's figures; true when the file arrived whole within the goal.
bool report(const char* protocol, qint64 size, qint64 elapsed, const QString& target, qint64 crossed) {
    const qint64 local = QFileInfo(target).size();
    const qint64 again = crossed - size;
    std::printf("%s: download of %lld MB cut at half and continued: %lld ms, %s\n", protocol,
                static_cast<long long>(size >> 20), static_cast<long long>(elapsed),
                local == size ? "complete" : "FAILED");
    std::printf("%s: bytes sent again: %lld of %lld, %.3f %% of the file (goal: at most 1 %%)\n", protocol,
                static_cast<long long>(again), static_cast<long long>(size),
                100.0 * double(again) / double(size));
    return local == size && again * 100 <= size;
}

bool overFtp(Sandbox& box, qint64 size) {
    FtpServer::Options options;
    options.cutAfterBytes = size / 2;
    options.logLines = true; // the server reports what each download sent
    auto server = FtpServer::start(FtpServer::Kind::Pyftpdlib, options);
    if (!server || !makeSparse(server->path(QStringLiteral("large.bin")), size)) {
        std::fprintf(stderr, "FTP: no server: %s\n", qPrintable(FtpServer::lastError()));
        return false;
    }
    Inet inet;
    inet.setRemoteHost(server->host());
    inet.setRemotePort(server->port());
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    const QString target = box.makeDir(QStringLiteral("ftp")) + QStringLiteral("/large.bin");
    const qint64 elapsed = download(inet, QStringLiteral("/large.bin"), target, size);
    qint64 sent = 0;
    for (const qint64 count : server->sentCounts())
        sent += count;
    std::printf("FTP: the server sent %lld bytes in %lld transfers\n", static_cast<long long>(sent),
                static_cast<long long>(server->sentCounts().size()));
    return report("FTP", size, elapsed, target, sent);
}

bool overSftp(Sandbox& box, qint64 size) {
    auto server = SshServer::start();
    if (!server) {
        std::fprintf(stderr, "SFTP: no server: %s\n", qPrintable(SshServer::lastError()));
        return false;
    }
    if (!makeSparse(server->path(QStringLiteral("large.bin")), size)) {
        std::fprintf(stderr, "SFTP: cannot make the file\n");
        return false;
    }
    LineRelay::Options line;
    line.cutAfterBytes = size / 2;
    LineRelay relay(server->port(), line);
    Inet inet;
    inet.setRemoteHost(QStringLiteral("sftp://%1:%2").arg(server->host()).arg(relay.port()));
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    ServerIdentity key;
    key.kind = ServerIdentity::Kind::HostKey;
    key.host = server->host();
    key.port = relay.port();
    key.keyType = server->hostKeyType();
    key.fingerprint = server->hostKeyFingerprint();
    inet.acceptIdentity(key);
    const QString target = box.makeDir(QStringLiteral("sftp")) + QStringLiteral("/large.bin");
    // An SFTP path is the server's own: the file lies in the test user's home, not at the root.
    const qint64 elapsed = download(inet, server->path(QStringLiteral("large.bin")), target, size);
    std::printf("SFTP: the line carried %lld bytes both ways; %d cut\n",
                static_cast<long long>(relay.carried()), relay.cuts());
    return report("SFTP", size, elapsed, target, relay.carried()) && relay.cuts() == 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Sandbox box;
    const qint64 size = (argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024) << 20;
    const bool ftp = overFtp(box, size);
    const bool sftp = overSftp(box, size);
    return ftp && sftp ? 0 : 1;
}
