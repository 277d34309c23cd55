#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct FtpCommand;
class Inet;
class InetOperation;
class QWidget;

// A transfer broken off by the server or the line (a 426 or 421, a reset, a stalled data
// connection) is tried again, from its part where there is one, up to kMostRetries times after a
// short pause that grows; only then is it reported, once for the whole transfer, naming the files
// not copied. The pauses are the operation's own waits: the window stays live and Cancel stops at
// once. While this object lives, the controls leave the report of such breaks to it.
class CutTransfers {
public:
    static constexpr int kMostRetries = 3;
    // Before retry 1, 2, 3: half a second, one, two.
    static int pauseBefore(int retry);

    explicit CutTransfers(QList<Inet*> controls);
    ~CutTransfers();
    CutTransfers(const CutTransfers&) = delete;
    CutTransfers& operator=(const CutTransfers&) = delete;

    // Runs `command` on the operation's control, again while it breaks off and retries are left
    // (`beforeRetry` is told which one comes). A file still broken off is noted under `name`; any
    // other failure is the control's to report, as ever.
    void run(InetOperation& operation, const FtpCommand& command, const QString& name,
             const std::function<void(int retry)>& beforeRetry = {});
    // Notes a file whose retries are spent, with the control's last error.
    void giveUp(const QString& name, const Inet& control);
    // Shows the files not copied and why, when there are any.
    void report(QWidget* parent) const;

private:
    QList<Inet*> m_controls;
    QStringList m_notCopied;
    QStringList m_errors;
};
