// Shows a listing of 100,000 entries in the main window, from a real server directory on loopback:
// the time from the list command to the filled list, and the time of DoLV alone on the same text.
#include "FtpServer.h"
#include "Sandbox.h"
#include "app/mainwindow/frmMain.h"
#include "platform/TempDirectory.h"
#include "platform/Wait.h"
#include "remote/Inet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sandbox sandbox;
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    auto server = FtpServer::start(FtpServer::Kind::Pyftpdlib);
    if (!server) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(FtpServer::lastError()));
        return 1;
    }
    const QString dir = server->makeDir(QStringLiteral("big"));
    for (int i = 0; i < entries; ++i) {
        QFile file(dir + QStringLiteral("/photo_%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
    }
    gTempDir = TempDirectory::settle();

    frmMain w;
    w.show();
    QString host = server->address(), login = server->user(), pass = server->password(),
            initDir = QStringLiteral("big/"), no = QStringLiteral("no");
    QElapsedTimer clock;
    clock.start();
    w.DoHeaderGrab(host, login, pass, initDir, no); // connect, list, fill
    const qint64 first = clock.elapsed();

    // The command on a live session, to the filled list.
    clock.restart();
    w.Inet1().Execute(FtpCommand::list(QStringLiteral("big/")));
    Wait::whileTrue([&] { return w.Inet1().StillExecuting(); });
    QString listing;
    for (QString piece = w.Inet1().GetChunk(10000000); !piece.isEmpty(); piece = w.Inet1().GetChunk(10000000))
        listing += piece;
    QString copy = listing;
    w.DoLV(copy);
    const qint64 command = clock.elapsed();

    clock.restart();
    copy = listing;
    w.DoLV(copy);
    const qint64 doLvOnly = clock.elapsed();

    std::printf("entries listed:                     %d\n", w.LV->topLevelItemCount());
    std::printf("connect + list + fill (first):      %lld ms\n", static_cast<long long>(first));
    std::printf("list command to filled list:        %lld ms\n", static_cast<long long>(command));
    std::printf("DoLV alone on the same text:        %lld ms\n", static_cast<long long>(doLvOnly));
    return w.LV->topLevelItemCount() == entries ? 0 : 2;
}
