/*
 * Gives the benchmarks their shared pieces: files of a fixed byte pattern, best-of timing, a
 * stopwatch around control commands run to completion, one around an external tool fed through its
 * standard input, and the transfer window driven as a user drives it. Failed runs come back as
 * negative times, which keepBest never keeps, so a side whose every run failed stays at its
 * starting -1.
 */
#include "BenchSupport.h"

#include "FtpServer.h"
#include "platform/Wait.h"
#include "remote/InetOperation.h"
#include "transfer/RemotePane.h"
#include "transfer/TransferOperations.h"
#include "transfer/frmTransfer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTreeWidget>
#include <cstdio>

namespace Bench {

bool writeFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // One block of at most 8 MB is filled once and written again and again, the last write cut to
    // what remains: 20 MB goes out as 8, 8 and 4 MB. A zero size still gets a one-byte block,
    // writes nothing and passes the final size check, which also catches any short write.
    QByteArray block(qMax<qint64>(1, qMin<qint64>(size, 8 * 1024 * 1024)), Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) >> 3);
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), qMin<qint64>(block.size(), size - written));
    return file.size() == size;
}

bool makeFiles(const QString& dir, int count, qint64 size, const QString& stem, int digits) {
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        // Names are stem_N.jpg with N zero-padded to `digits`, so stem "a" with 3 digits gives
        // a_007.jpg; the first file that fails stops the loop.
        if (!writeFile(dir + QStringLiteral("/%1_%2.jpg").arg(stem).arg(i, digits, 10, QLatin1Char('0')),
                       size))
            return false;
    }
    return true;
}

double seconds(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e9;
}

// A kept value of -1 means no result yet: -1 then 3.2 keeps 3.2, then 2.9 keeps 2.9, then -1
// leaves 2.9.
void keepBest(double& kept, double taken) {
    if (taken > 0 && (kept < 0 || taken < kept))
        kept = taken;
}

double timeInet(Inet& inet, const QList<FtpCommand>& commands) {
    int last = 0;
    // The last state the control reports is caught through its signal; after each command any
    // state other than 12 counts as failure.
    const auto connection = QObject::connect(&inet, &Inet::StateChanged, [&](int state) { last = state; });
    QElapsedTimer clock;
    clock.start();
    for (const FtpCommand& command : commands) {
        inet.Execute(command);
        // The next command starts only once the control no longer reports executing.
        Wait::whileTrue([&] { return inet.StillExecuting(); });
        if (last != 12) {
            std::fprintf(stderr, "Inet: %d %s\n", inet.ResponseCode(), qPrintable(inet.ResponseInfo()));
            // The connection is dropped on both return paths, since the lambda holds a reference
            // to the local `last`.
            QObject::disconnect(connection);
            return -1;
        }
    }
    QObject::disconnect(connection);
    return seconds(clock);
}

double timeTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess tool;
    QElapsedTimer clock;
    clock.start();
    tool.start(program, arguments);
    // The write channel is closed after the input, so a tool reading options or a batch from
    // standard input sees their end instead of waiting for more; the clock includes process
    // start-up.
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    const double taken = seconds(clock);
    // A crash or any nonzero exit code counts as failure, with the tool's error output printed.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), tool.readAllStandardError().constData());
        return -1;
    }
    return taken;
}

QByteArray curlLogin(const FtpServer& server) {
    return QStringLiteral("user = \"%1:%2\"\n").arg(server.user(), server.password()).toUtf8();
}

qint64 lftp(const FtpServer& server, const QString& commands) {
    // lftp reads no options from its standard input: the login goes in its arguments, as a user
    // types it on a test server.
    const double taken = timeTool(
        QStringLiteral("lftp"),
        {QStringLiteral("-u"), server.user() + QLatin1Char(',') + server.password(), QStringLiteral("-p"),
         QString::number(server.port()), QStringLiteral("-e"),
         QStringLiteral("set cmd:parallel 1; set ftp:sync-mode off; ") + commands + QStringLiteral("; bye"),
         server.host()});
    return qint64(taken * 1000);
}

MainStandIn::MainStandIn(const FtpServer& server) {
    inet.setRemoteHost(server.host());
    inet.setRemotePort(server.port());
    inet.setUserName(server.user());
    inet.setPassword(server.password());
}

void enterRemote(frmTransfer& window, const QString& dir) {
    window.findChild<QLineEdit*>(QStringLiteral("txtRemDir"))->setText(dir);
    InetOperation operation(window.Inet1());
    window.remotePane().refresh(operation);
}

void selectAll(QTreeWidget* list) {
    list->setCurrentItem(list->topLevelItem(0));
    list->selectAll();
}

namespace {
// Milliseconds the window's `action` takes on every file of its list `list`, the local directory
// `localDir` and the remote one `remoteDir` open.
qint64 timeWholeList(MainStandIn& main, const QString& localDir, const QString& remoteDir, const char* list,
                     const char* action) {
    // The current directory is set before the window is built and loaded, and the clock starts
    // only after loading, the remote listing and the selection, so the time covers the triggered
    // action.
    QDir::setCurrent(localDir);
    frmTransfer window(main);
    window.Form_Load();
    enterRemote(window, remoteDir + QLatin1Char('/'));
    selectAll(window.findChild<QTreeWidget*>(QLatin1String(list)));
    QElapsedTimer clock;
    clock.start();
    window.findChild<QAction*>(QLatin1String(action))->trigger();
    return clock.elapsed();
}
} // namespace

qint64 downloadThroughWindow(MainStandIn& main, const QString& remoteDir, const QString& local) {
    // The window's pause before it lists the local directory again is no transfer time.
    return timeWholeList(main, local, remoteDir, "lvRem", "mnuLVRemDownload") -
           TransferOperations::kRefillPause;
}

qint64 uploadThroughWindow(MainStandIn& main, const QString& source, const QString& remoteDir) {
    return timeWholeList(main, source, remoteDir, "lvLoc", "mnuLVLocUpload");
}

} // namespace Bench
