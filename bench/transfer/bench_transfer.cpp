// The transfer window against the usual command-line tools, on loopback pyftpdlib in one run:
// - opening the window on a local directory of 10,000 files and a remote one of 10,000 entries
//   (time to filled lists; the remote fill against curl fetching the same listing);
// - download and upload of 1,000 files of 10 KB and of one large file through the window's
//   operations, against lftp's mget and mput on the same files (the window's pause before it lists
//   the local directory again left out).
// Prints our time divided by the tool's. Arguments: [entries] [small files] [large file MB].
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

void writeFile(const QString& path, qint64 size) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray block(qMin<qint64>(size, 1 << 20), 'x');
    for (qint64 left = size; left > 0; left -= block.size())
        file.write(block.constData(), qMin<qint64>(left, block.size()));
}

void makeFiles(const QString& dir, int count, qint64 size, const QString& stem) {
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i)
        writeFile(dir + QStringLiteral("/%1_%2.jpg").arg(stem).arg(i, 6, 10, QLatin1Char('0')), size);
}

qint64 timeProcess(const QString& program, const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
    return clock.elapsed();
}

qint64 lftp(const FtpServer& server, const QString& commands) {
    return timeProcess(
        QStringLiteral("lftp"),
        {QStringLiteral("-u"), server.user() + QLatin1Char(',') + server.password(), QStringLiteral("-p"),
         QString::number(server.port()), QStringLiteral("-e"),
         QStringLiteral("set cmd:parallel 1; set ftp:sync-mode off; ") + commands + QStringLiteral("; bye"),
         server.host()});
}

void selectAll(QTreeWidget* list) {
    list->setCurrentItem(list->topLevelItem(0));
    list->selectAll();
}

void enterRemote(frmTransfer& w, const QString& dir) {
    w.findChild<QLineEdit*>(QStringLiteral("txtRemDir"))->setText(dir);
    InetOperation operation(w.Inet1());
    w.remotePane().refresh(operation);
}

void report(const char* what, qint64 ours, qint64 theirs, const char* tool) {
    std::printf("%-34s %7lld ms, %-5s %7lld ms, ratio %.2f\n", what, static_cast<long long>(ours), tool,
                static_cast<long long>(theirs), theirs > 0 ? double(ours) / double(theirs) : 0.0);
}

// Download and upload of the files of `remoteDir` through the window, then with lftp.
void transfers(const FtpServer& server, MainStandIn& main, const Sandbox& box, const QString& name,
               const QString& remoteDir, const QString& sourceDir) {
    const QString ours = box.makeDir(name + QStringLiteral("_ours"));
    const QString theirs = box.makeDir(name + QStringLiteral("_lftp"));
    QDir::setCurrent(ours);
    auto* w = new frmTransfer(main);
    w->Form_Load();
    enterRemote(*w, remoteDir + QLatin1Char('/'));
    auto* lvRem = w->findChild<QTreeWidget*>(QStringLiteral("lvRem"));
    selectAll(lvRem);
    QElapsedTimer clock;
    clock.start();
    w->findChild<QAction*>(QStringLiteral("mnuLVRemDownload"))->trigger();
    // The window's pause before it lists the local directory again is no transfer time.
    const qint64 download = clock.elapsed() - TransferOperations::kRefillPause;
    const qint64 lftpDownload = lftp(server, QStringLiteral("mget -O %1 %2/*").arg(theirs, remoteDir));
    report(qPrintable(name + QStringLiteral(" download")), download, lftpDownload, "lftp");

    w->close();
    delete w;

    // Upload of the same files from a local copy.
    server.makeDir(remoteDir + QStringLiteral("_up_ours"));
    server.makeDir(remoteDir + QStringLiteral("_up_lftp"));
    QDir::setCurrent(sourceDir);
    w = new frmTransfer(main);
    w->Form_Load();
    enterRemote(*w, remoteDir + QStringLiteral("_up_ours/"));
    selectAll(w->findChild<QTreeWidget*>(QStringLiteral("lvLoc")));
    clock.restart();
    w->findChild<QAction*>(QStringLiteral("mnuLVLocUpload"))->trigger();
    const qint64 upload = clock.elapsed();
    const qint64 lftpUpload = lftp(
        server, QStringLiteral("mput -O %1_up_lftp %2/*").arg(remoteDir, QDir(sourceDir).absolutePath()));
    report(qPrintable(name + QStringLiteral(" upload")), upload, lftpUpload, "lftp");
    w->close();
    delete w;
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
    makeFiles(localBig, entries, 0, QStringLiteral("local"));
    makeFiles(server->path(QStringLiteral("open")), entries, 0, QStringLiteral("remote"));
    MainStandIn main(*server);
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
            timeProcess(QStringLiteral("curl"),
                        {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                         QStringLiteral("-u"), server->user() + QLatin1Char(':') + server->password(),
                         QStringLiteral("ftp://%1:%2/open/").arg(server->host()).arg(server->port())});
        std::printf("local list of %d files filled:      %7lld ms (%d entries)\n", entries,
                    static_cast<long long>(local),
                    w.findChild<QTreeWidget*>(QStringLiteral("lvLoc"))->topLevelItemCount());
        report("remote list: connect, list, fill", remote, curl, "curl");
    }

    makeFiles(server->path(QStringLiteral("small")), smallFiles, 10'000, QStringLiteral("small"));
    const QString smallSource = box.makeDir(QStringLiteral("small_source"));
    makeFiles(smallSource, smallFiles, 10'000, QStringLiteral("small"));
    transfers(*server, main, box, QStringLiteral("small"), QStringLiteral("small"), smallSource);

    QDir().mkpath(server->path(QStringLiteral("large")));
    writeFile(server->path(QStringLiteral("large/large.bin")), largeMb << 20);
    const QString largeSource = box.makeDir(QStringLiteral("large_source"));
    writeFile(largeSource + QStringLiteral("/large.bin"), largeMb << 20);
    transfers(*server, main, box, QStringLiteral("large"), QStringLiteral("large"), largeSource);
    return 0;
}
