// Many photos over a slow line: loopback pyftpdlib with a fixed delay before every reply and every
// data connection (50 ms: a home line's round trip). Uploads and downloads the same files through
// the transfer window on four connections and on one, and with lftp in parallel (-P 4) and without,
// in one run. Prints our time divided by lftp's and our four connections' time divided by our one's.
// Arguments: [files] [KB a file] [delay ms].
#include "BenchSupport.h"
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/Settings.h"

#include <QApplication>
#include <cstdio>

namespace {
void report(const char* what, qint64 ours, qint64 theirs, const char* other) {
    std::printf("%-28s %7lld ms, %-16s %7lld ms, ratio %.2f\n", what, static_cast<long long>(ours), other,
                static_cast<long long>(theirs), theirs > 0 ? double(ours) / double(theirs) : 0.0);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sandbox box;
    ScriptedDialogs dialogs;
    dialogs.acceptAllMessages();
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    const qint64 kilobytes = argc > 2 ? QString::fromLocal8Bit(argv[2]).toLongLong() : 200;
    const int delay = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 50;

    FtpServer::Options options;
    options.replyDelayMs = delay;
    auto server = FtpServer::start(FtpServer::Kind::Pyftpdlib, options);
    if (!server) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(FtpServer::lastError()));
        return 1;
    }
    std::printf("%d files of %lld KB, %d ms before every reply and data connection\n", files,
                static_cast<long long>(kilobytes), delay);
    Bench::makeFiles(server->path(QStringLiteral("photos")), files, kilobytes * 1000, QStringLiteral("photo"),
                     4);
    const QString source = box.makeDir(QStringLiteral("source"));
    Bench::makeFiles(source, files, kilobytes * 1000, QStringLiteral("photo"), 4);
    Bench::MainStandIn main(*server);

    qint64 ours[2][2] = {}; // [download, upload][four, one]
    for (const int connections : {4, 1}) {
        Settings::Keys::TransferConnections.write(QString::number(connections));
        const int column = connections == 4 ? 0 : 1;
        const QString tag = QString::number(connections);
        ours[0][column] = Bench::downloadThroughWindow(main, QStringLiteral("photos"),
                                                       box.makeDir(QStringLiteral("down") + tag));
        server->makeDir(QStringLiteral("up") + tag);
        ours[1][column] = Bench::uploadThroughWindow(main, source, QStringLiteral("up") + tag);
    }
    const QString lftpDown4 = box.makeDir(QStringLiteral("lftp_down4"));
    const QString lftpDown1 = box.makeDir(QStringLiteral("lftp_down1"));
    server->makeDir(QStringLiteral("lftp_up4"));
    server->makeDir(QStringLiteral("lftp_up1"));
    const qint64 lftpDownload4 =
        Bench::lftp(*server, QStringLiteral("mget -P 4 -O %1 photos/*").arg(lftpDown4));
    const qint64 lftpUpload4 = Bench::lftp(*server, QStringLiteral("mput -P 4 -O lftp_up4 %1/*").arg(source));
    const qint64 lftpDownload1 = Bench::lftp(*server, QStringLiteral("mget -O %1 photos/*").arg(lftpDown1));
    const qint64 lftpUpload1 = Bench::lftp(*server, QStringLiteral("mput -O lftp_up1 %1/*").arg(source));

    report("download, 4 connections", ours[0][0], lftpDownload4, "lftp mget -P 4");
    report("upload, 4 connections", ours[1][0], lftpUpload4, "lftp mput -P 4");
    report("download, 1 connection", ours[0][1], lftpDownload1, "lftp mget");
    report("upload, 1 connection", ours[1][1], lftpUpload1, "lftp mput");
    report("download, 4 against 1", ours[0][0], ours[0][1], "ours on 1");
    report("upload, 4 against 1", ours[1][0], ours[1][1], "ours on 1");
    return 0;
}
