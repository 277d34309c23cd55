// The transfer window against the usual command-line tools, on loopback pyftpdlib in one run:
// - opening the window on a local directory of 10,000 files and a remote one of 10,000 entries
//   (time to filled lists; the remote fill against curl fetching the same listing);
// - download and upload of 1,000 files of 10 KB and of one large file through the window's
//   operations, against lftp's mget and mput on the same files (the window's pause before it lists
//   the local directory again left out).
// Prints our time divided by the tool's. Arguments: [entries] [small files] [large file MB].
#include "BenchSupport.h"
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/Settings.h"
#include "transfer/RemotePane.h"
#include "transfer/frmTransfer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <cstdio>

namespace {
void report(const char* what, qint64 ours, qint64 theirs, const char* tool) {
    std::printf("%-34s %7lld ms, %-5s %7lld ms, ratio %.2f\n", what, static_cast<long long>(ours), tool,
                static_cast<long long>(theirs), theirs > 0 ? double(ours) / double(theirs) : 0.0);
}

// Download and upload of the files of `remoteDir` through the window, then with lftp.
void transfers(const FtpServer& server, Bench::MainStandIn& main, const Sandbox& box, const QString& name,
               const QString& remoteDir, const QString& sourceDir) {
    const QString ours = box.makeDir(name + QStringLiteral("_ours"));
    const QString theirs = box.makeDir(name + QStringLiteral("_lftp"));
    const qint64 download = Bench::downloadThroughWindow(main, remoteDir, ours);
    const qint64 lftpDownload = Bench::lftp(server, QStringLiteral("mget -O %1 %2/*").arg(theirs, remoteDir));
    report(qPrintable(name + QStringLiteral(" download")), download, lftpDownload, "lftp");

    // Upload of the same files from a local copy.
    server.makeDir(remoteDir + QStringLiteral("_up_ours"));
    server.makeDir(remoteDir + QStringLiteral("_up_lftp"));
    const qint64 upload = Bench::uploadThroughWindow(main, sourceDir, remoteDir + QStringLiteral("_up_ours"));
    const qint64 lftpUpload = Bench::lftp(
        server, QStringLiteral("mput -O %1_up_lftp %2/*").arg(remoteDir, QDir(sourceDir).absolutePath()));
    report(qPrintable(name + QStringLiteral(" upload")), upload, lftpUpload, "lftp");
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sandbox box;
    ScriptedDialogs dialogs;
    dialogs.acceptAllMessages();
    // One connection, as lftp's mget and mput here: bench_parallel compares several.
    Settings::Keys::TransferConnections.write(QStringLiteral("1"));
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int smallFiles = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    const qint64 largeMb = argc > 3 ? QString::fromLocal8Bit(argv[3]).toLongLong() : 1024;

    auto server = FtpServer::start(FtpServer::Kind::Pyftpdlib);
    if (!server) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(FtpServer::lastError()));
        return 1;
    }

    // Opening: local and remote directories of `entries` files each.
    const QString localBig = box.makeDir(QStringLiteral("open_local"));
    Bench::makeFiles(localBig, entries, 0, QStringLiteral("local"), 6);
    Bench::makeFiles(server->path(QStringLiteral("open")), entries, 0, QStringLiteral("remote"), 6);
    Bench::MainStandIn main(*server);
    QDir::setCurrent(localBig);
    {
        frmTransfer w(main);
        QElapsedTimer clock;
        clock.start();
        w.DoFIllLV();
        const qint64 local = clock.elapsed();
        QString host = server->address(), login = server->user(), pass = server->password(),
                dir = QStringLiteral("open/"), none;
        clock.restart();
        w.remotePane().DoLvRemHeaderGrab(host, login, pass, dir, none, server->port());
        const qint64 remote = clock.elapsed();
        const qint64 curl =
            qint64(1000 * Bench::timeTool(
                              QStringLiteral("curl"),
                              {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                               QStringLiteral("-K"), QStringLiteral("-"),
                               QStringLiteral("ftp://%1:%2/open/").arg(server->host()).arg(server->port())},
                              Bench::curlLogin(*server)));
        std::printf("local list of %d files filled:      %7lld ms (%d entries)\n", entries,
                    static_cast<long long>(local),
                    w.findChild<QTreeWidget*>(QStringLiteral("lvLoc"))->topLevelItemCount());
        report("remote list: connect, list, fill", remote, curl, "curl");
    }

    Bench::makeFiles(server->path(QStringLiteral("small")), smallFiles, 10'000, QStringLiteral("small"), 6);
    const QString smallSource = box.makeDir(QStringLiteral("small_source"));
    Bench::makeFiles(smallSource, smallFiles, 10'000, QStringLiteral("small"), 6);
    transfers(*server, main, box, QStringLiteral("small"), QStringLiteral("small"), smallSource);

    QDir().mkpath(server->path(QStringLiteral("large")));
    Bench::writeFile(server->path(QStringLiteral("large/large.bin")), largeMb << 20);
    const QString largeSource = box.makeDir(QStringLiteral("large_source"));
    Bench::writeFile(largeSource + QStringLiteral("/large.bin"), largeMb << 20);
    transfers(*server, main, box, QStringLiteral("large"), QStringLiteral("large"), largeSource);
    return 0;
}
