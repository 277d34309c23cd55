#pragma once

// What the benchmarks share: the files they serve, the clocks around our control and around the
// reference tools, and the transfer window driven as a user drives it.
#include "remote/Inet.h"
#include "remote/MainWindowLink.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

class FtpServer;
class QTreeWidget;
class frmTransfer;

namespace Bench {

// Writes `size` bytes of a fixed pattern to `path`; false when it could not.
bool writeFile(const QString& path, qint64 size);
// Writes `count` files of `size` bytes into `dir` (made when missing), named `stem`_N.jpg with N of
// `digits` digits; false when one could not be written.
bool makeFiles(const QString& dir, int count, qint64 size, const QString& stem, int digits);

double seconds(const QElapsedTimer& clock);
// Keeps the shorter of two times; a failed run (not above 0) is never kept.
void keepBest(double& kept, double taken);

// Seconds the control takes for the commands, one after the other; negative when one failed.
double timeInet(Inet& inet, const QList<FtpCommand>& commands);
// Seconds a tool takes; `input` goes to its standard input (options with credentials, a batch of
// commands), never into its arguments. Negative when it failed.
double timeTool(const QString& program, const QStringList& arguments, const QByteArray& input = {});
// curl's option line with the server's credentials, for its "-K -".
QByteArray curlLogin(const FtpServer& server);
// Milliseconds lftp takes for `commands` on one connection at a time.
qint64 lftp(const FtpServer& server, const QString& commands);

// The transfer window's main window: the server's address and login, nothing more.
class MainStandIn : public MainWindowLink {
public:
    explicit MainStandIn(const FtpServer& server);
    void DoHeaderGrab(QString&, QString&, QString&, QString&, QString&) override {}
    Inet& Inet1() override { return inet; }
    void showLocalPhoto(const QString&) override {}
    Inet inet;
};

// Opens `dir` in the window's remote list.
void enterRemote(frmTransfer& window, const QString& dir);
void selectAll(QTreeWidget* list);
// Milliseconds the window takes to download every file of `remoteDir` into `local`, its pause
// before it lists the local directory again left out.
qint64 downloadThroughWindow(MainStandIn& main, const QString& remoteDir, const QString& local);
// Milliseconds the window takes to upload every file of `source` into `remoteDir`.
qint64 uploadThroughWindow(MainStandIn& main, const QString& source, const QString& remoteDir);

} // namespace Bench
