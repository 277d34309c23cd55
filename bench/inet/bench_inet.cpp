// GET and PUT of a 1 GB file on loopback against pyftpdlib, through the FTP control and through the
// curl command-line tool on the same server and file; prints each throughput and their ratio.
// The files live in temporary directories and are deleted at the end.
#include "BenchSupport.h"
#include "FtpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 kSize = qint64(1) << 30;

void report(const char* what, double ours, double theirs) {
    const double mb = double(kSize) / (1024 * 1024);
    if (ours <= 0 || theirs <= 0) {
        std::printf("%s: failed\n", what);
        return;
    }
    std::printf("%s: Inet %.0f MB/s, curl %.0f MB/s, Inet / curl = %.2f\n", what, mb / ours, mb / theirs,
                theirs / ours);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto server = FtpServer::start(FtpServer::Kind::Pyftpdlib);
    if (!server) {
        std::fprintf(stderr, "%s\n", qPrintable(FtpServer::lastError()));
        return 1;
    }
    QTemporaryDir local;
    if (!Bench::writeFile(server->path(QStringLiteral("big.bin")), kSize)) {
        std::fprintf(stderr, "cannot write the 1 GB file\n");
        return 1;
    }
    const QString url = QStringLiteral("ftp://%1/").arg(server->address());

    Inet inet;
    inet.setRemoteHost(server->address());
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    // Log in first, so that both sides time the transfer on an open connection.
    Bench::timeInet(inet, {FtpCommand::list()});

    // Each side twice, alternating, best run kept: the machine is shared with other work.
    double getOurs = -1, getTheirs = -1, putOurs = -1, putTheirs = -1;
    const auto curl = [&](const QStringList& arguments) {
        return Bench::timeTool(QStringLiteral("curl"),
                               QStringList{QStringLiteral("-sS"), QStringLiteral("-K"), QStringLiteral("-")} +
                                   arguments,
                               Bench::curlLogin(*server));
    };
    const QString downloaded = local.filePath(QStringLiteral("down.bin"));
    for (int round = 0; round < 2; ++round) {
        Bench::keepBest(getOurs,
                        Bench::timeInet(inet, {FtpCommand::get(QStringLiteral("big.bin"), downloaded)}));
        QFile::remove(downloaded);
        Bench::keepBest(getTheirs, curl({QStringLiteral("-o"), downloaded, url + QStringLiteral("big.bin")}));
        QFile::remove(downloaded);
    }
    for (int round = 0; round < 2; ++round) {
        Bench::keepBest(putOurs,
                        Bench::timeInet(inet, {FtpCommand::put(server->path(QStringLiteral("big.bin")),
                                                               QStringLiteral("up.bin"))}));
        QFile::remove(server->path(QStringLiteral("up.bin")));
        Bench::keepBest(putTheirs, curl({QStringLiteral("-T"), server->path(QStringLiteral("big.bin")),
                                         url + QStringLiteral("up.bin")}));
        QFile::remove(server->path(QStringLiteral("up.bin")));
    }
    report("GET 1 GB", getOurs, getTheirs);
    report("PUT 1 GB", putOurs, putTheirs);
    return 0;
}
