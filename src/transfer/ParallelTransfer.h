#pragma once

#include "remote/FtpCommand.h"

#include <QList>
#include <QString>

class CutTransfers;
class Inet;
class InetOperation;
class ProgressPanel;

// One file of a transfer.
struct FileTransfer {
    FtpCommand command;
    QString step;     // the progress panel's step while it moves
    QString name;     // its line among the running files
    qint64 size = -1; // -1: not known before it moves
};

// Moves the files of one transfer on several controls of the same server at once, within one
// operation that holds the window's control (the first of `controls`): a file goes to the next
// free control, largest first. Waits only through the operation, so that Cancel stops the whole
// transfer at once (the operation's cancel stops every control's command, and each unfinished file
// is left unwritten by its command). A server's refusal of one file is that file's error (state
// 11 of its control); a copy that cannot log in (a server allowing fewer connections) drops out and
// its file goes to another control; the window's own failing to log in raises 35754. A file broken
// off by the server or the line waits its pause and goes to the next free control again, while the
// others move on (see CutTransfers, which notes it when its retries are spent).
class ParallelTransfer {
public:
    ParallelTransfer(InetOperation& operation, QList<Inet*> controls, ProgressPanel& panel,
                     CutTransfers& cuts);

    void run(QList<FileTransfer> files);

private:
    InetOperation& m_operation;
    QList<Inet*> m_controls;
    ProgressPanel& m_panel;
    CutTransfers& m_cuts;
};
