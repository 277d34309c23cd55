// Many photos over a slow line: loopback pyftpdlib with a fixed delay before every reply and every
// data connection (50 ms: a home line's round trip). Uploads and downloads the same files through
// the transfer window on four connections and on one, and with lftp in parallel (-P 4) and without,
// in one run. Prints our time divided by lftp's and our four connections' time divided by our one's.
// Arguments: [files] [KB a file] [delay ms].
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/MainWindowLink.h"
#include "transfer/RemotePane.h"
#include "transfer/TransferOperations.h"
#include "transfer/frmTransfer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTreeWidget>
#include <cstdio>

namespace {
class MainStandIn : public MainWindowLink {
public:
    explicit MainStandIn(const FtpServer& server) {
        inet.setRemoteHost(server.host());
        inet.setRemotePort(server.port());
        inet.setUserName(server.user());
        inet.setPassword(server.password());
    }
    void DoHeaderGrab(QString&, QString&, QString&, QString&, QString&) override {}
    Inet& Inet1() override { return inet; }
    void showLocalPhoto(const QString&) override {}
    Inet inet;
};

void makeFiles(const QString& dir, int count, qint64 size) {
    QDir().mkpath(dir);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    for (int i = 0; i < count; ++i) {
        QFile file(dir + QStringLiteral("/photo_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
}

qint64 lftp(const FtpServer& server, const QString& commands) {
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(
        QStringLiteral("lftp"),
        {QStringLiteral("-u"), server.user() + QLatin1Char(',') + server.password(), QStringLiteral("-p"),
         QString::number(server.port()), QStringLiteral("-e"),
         QStringLiteral("set cmd:parallel 1; set ftp:sync-mode off; ") + commands + QStringLiteral("; bye"),
         server.host()});
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "lftp failed: %s\n", process.readAllStandardError().constData());
    return clock.elapsed();
}

void enterRemote(frmTransfer& w, const QString& dir) {
    w.findChild<QLineEdit*>(QStringLiteral("txtRemDir"))->setText(dir);
    InetOperation operation(w.Inet1());
    w.remotePane().refresh(operation);
}

void selectAll(QTreeWidget* list) {
    list->setCurrentItem(list->topLevelItem(0));
    list->selectAll();
}

// Downloads every file of `remoteDir` into `local` through the window.
qint64 download(MainStandIn& main, const QString& remoteDir, const QString& local) {
    QDir::setCurrent(local);
    frmTransfer w(main);
    w.Form_Load();
    enterRemote(w, remoteDir + QLatin1Char('/'));
    selectAll(w.findChild<QTreeWidget*>(QStringLiteral("lvRem")));
    QElapsedTimer clock;
    clock.start();
    w.findChild<QAction*>(QStringLiteral("mnuLVRemDownload"))->trigger();
    // The window's pause before it lists the local directory again is no transfer time.
    return clock.elapsed() - TransferOperations::kRefillPause;
}

// Uploads every file of `source` into `remoteDir` through the window.
qint64 upload(MainStandIn& main, const QString& source, const QString& remoteDir) {
    QDir::setCurrent(source);
    frmTransfer w(main);
    w.Form_Load();
    enterRemote(w, remoteDir + QLatin1Char('/'));
    selectAll(w.findChild<QTreeWidget*>(QStringLiteral("lvLoc")));
    QElapsedTimer clock;
    clock.start();
    w.findChild<QAction*>(QStringLiteral("mnuLVLocUpload"))->trigger();
    return clock.elapsed();
}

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
    makeFiles(server->path(QStringLiteral("photos")), files, kilobytes * 1000);
    const QString source = box.makeDir(QStringLiteral("source"));
    makeFiles(source, files, kilobytes * 1000);
    MainStandIn main(*server);

    qint64 ours[2][2] = {}; // [download, upload][four, one]
    for (const int connections : {4, 1}) {
        Settings::Keys::TransferConnections.write(QString::number(connections));
        const int column = connections == 4 ? 0 : 1;
        const QString tag = QString::number(connections);
        ours[0][column] = download(main, QStringLiteral("photos"), box.makeDir(QStringLiteral("down") + tag));
        server->makeDir(QStringLiteral("up") + tag);
        ours[1][column] = upload(main, source, QStringLiteral("up") + tag);
    }
    const QString lftpDown4 = box.makeDir(QStringLiteral("lftp_down4"));
    const QString lftpDown1 = box.makeDir(QStringLiteral("lftp_down1"));
    server->makeDir(QStringLiteral("lftp_up4"));
    server->makeDir(QStringLiteral("lftp_up1"));
    const qint64 lftpDownload4 = lftp(*server, QStringLiteral("mget -P 4 -O %1 photos/*").arg(lftpDown4));
    const qint64 lftpUpload4 = lftp(*server, QStringLiteral("mput -P 4 -O lftp_up4 %1/*").arg(source));
    const qint64 lftpDownload1 = lftp(*server, QStringLiteral("mget -O %1 photos/*").arg(lftpDown1));
    const qint64 lftpUpload1 = lftp(*server, QStringLiteral("mput -O lftp_up1 %1/*").arg(source));

    report("download, 4 connections", ours[0][0], lftpDownload4, "lftp mget -P 4");
    report("upload, 4 connections", ours[1][0], lftpUpload4, "lftp mput -P 4");
    report("download, 1 connection", ours[0][1], lftpDownload1, "lftp mget");
    report("upload, 1 connection", ours[1][1], lftpUpload1, "lftp mput");
    report("download, 4 against 1", ours[0][0], ours[0][1], "ours on 1");
    report("upload, 4 against 1", ours[1][0], ours[1][1], "ours on 1");
    return 0;
}
