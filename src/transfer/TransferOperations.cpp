/*
 * Runs the transfer window's file commands: uploads, downloads, and deletes and renames on either
 * side, plus making a remote directory. Uploads and downloads go through submit, which runs one
 * request at a time and queues any request made while one runs. Each request becomes a
 * FileTransfer list, sent over several connections when the option allows more than one, otherwise
 * file by file with retries. Remote work runs inside an InetOperation on the window's control, and
 * that operation's cancel also cancels the copies. m_closing stops panel updates, refreshes and
 * queued runs once the window closes.
 */
#include "transfer/TransferOperations.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/LocalFiles.h"
#include "platform/LocalPath.h"
#include "platform/MyMsgBox.h"
#include "platform/OptionValues.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/PartialDownload.h"
#include "remote/RemotePath.h"
#include "transfer/CutTransfers.h"
#include "transfer/LocalPane.h"
#include "transfer/ParallelTransfer.h"
#include "transfer/ProgressPanel.h"
#include "transfer/RemotePane.h"
#include "transfer/TransferConnections.h"
#include "transfer/TransferQueue.h"

#include <QFileInfo>
#include <QTreeWidget>
#include <algorithm>

namespace {
const QString kModule = QStringLiteral("frmTransfer");
// Line break used in the confirmation texts.
const QString kLineEnd = QStringLiteral("\r\n");

bool isDirectoryEntry(const QString& name) {
    // The listing marks a directory entry with a trailing slash.
    return name.endsWith(QLatin1Char('/'));
}

// A remote name that, joined to the local directory, would name something outside it.
bool leavesDirectory(const QString& name) {
    // Example: "", "sub/a.txt", "..\\x", "." and ".." are refused; "a.txt" passes.
    return name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
           name == QLatin1String(".") || name == QLatin1String("..");
}

// Runs the operation's steps and reports what they raise naming `procedure`; a cancel is no error.
// Returns true when the operation was cancelled.
template <typename Body> bool runCancellable(const QString& procedure, Body&& body) {
    try {
        body();
    } catch (const OperationCancelled&) {
        return true;
    } catch (...) {
        reportError(toAppError(std::current_exception()), kModule, procedure);
    }
    return false;
}
} // namespace

TransferOperations::TransferOperations(QWidget* window, LocalPane& local, RemotePane& remote,
                                       ProgressPanel& panel, QTreeWidget* lvLoc, QObject* parent)
    : QObject(parent), m_window(window), m_local(local), m_remote(remote), m_panel(panel), m_lvLoc(lvLoc),
      m_connections(new TransferConnections(remote.inet(), this)), m_queue(new TransferQueue(this)) {
    // The window's control reports byte progress, but showFileProgress uses it only while
    // transferInTurn has a file count set.
    connect(&m_remote.inet(), &Inet::Progress, this, &TransferOperations::showFileProgress);
    // Every queue change redraws the panel's waiting list; removing an entry in the panel removes
    // it from the queue.
    connect(m_queue, &TransferQueue::changed, this, [this] { m_panel.setQueue(m_queue->labels()); });
    connect(&m_panel, &ProgressPanel::removeQueued, m_queue, &TransferQueue::remove);
}

void TransferOperations::cancel() {
    // Cancel stops everything the panel shows: the running transfer and those waiting.
    m_queue->clear();
    // Cancels what runs on the window's control; the copies are stopped by the cancel callback
    // each transfer gives its operation.
    m_remote.inet().operations().cancel();
}

void TransferOperations::setClosing(bool closing) {
    m_closing = closing;
    // Emptying the queue makes submit's loop stop after the request that is running.
    if (closing)
        m_queue->clear();
}

int TransferOperations::connectionsFor(qsizetype files) {
    // Example: 3 files with the option at 4 give 3 connections. One file, or an option of 0 or 1,
    // gives 1 or less, and the files go in turn.
    return int(std::min<qsizetype>(files, OptionValues::transferConnections()));
}

void TransferOperations::transferInParallel(InetOperation& operation, const QList<FileTransfer>& files,
                                            int connections) {
    const QList<Inet*> controls = m_connections->controls(connections);
    CutTransfers cuts(controls);
    // ParallelTransfer spreads the files over the controls and updates the panel; the cut
    // transfers are reported once all have run.
    ParallelTransfer(operation, controls, m_panel, cuts).run(files);
    cuts.report(m_window);
}

void TransferOperations::transferInTurn(InetOperation& operation, const QList<FileTransfer>& files) {
    CutTransfers cuts({&operation.inet()});
    // m_fileCount and the 1-based m_fileIndex are members because showFileProgress reads them
    // between steps.
    m_fileCount = int(files.size());
    for (m_fileIndex = 1; m_fileIndex <= m_fileCount; ++m_fileIndex) {
        const FileTransfer& file = files[m_fileIndex - 1];
        m_panel.setStep(file.step);
        m_panel.clearFileProgress();
        // The callback gets the retry number; example: "(2 of N): Sending …" with N as
        // CutTransfers::kMostRetries.
        cuts.run(operation, file.command, file.name, [&](int retry) {
            m_panel.setStep(QStringLiteral("The connection broke off; trying again (%1 of %2): ")
                                .arg(retry)
                                .arg(CutTransfers::kMostRetries) +
                            file.step);
        });
    }
    // Reset only when the loop finishes; when an exception leaves early, sendFiles and fetchFiles
    // reset it.
    m_fileCount = 0;
    cuts.report(m_window);
}

void TransferOperations::showFileProgress(qint64 done, qint64 total) {
    if (m_fileCount > 0)
        m_panel.setFileProgress(m_fileIndex, m_fileCount, done, total);
}

QStringList TransferOperations::selectedLocalNames(bool filesOnly) const {
    QStringList names;
    for (int i = 0; i < m_lvLoc->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_lvLoc->topLevelItem(i);
        if (!item->isSelected())
            continue;
        // With filesOnly, items drawn with the directory image are skipped.
        if (filesOnly && LocalPane::entryImage(item) == LocalPane::DirectoryImage)
            continue;
        names << item->text(0);
    }
    return names;
}

// The cancelled operation has ended, so a new operation lists the remote directory again. This is
// skipped while the window closes.
void TransferOperations::refreshRemoteAfterCancel() {
    if (m_closing)
        return;
    guarded(kModule, QStringLiteral("DoLV"), [this] {
        InetOperation operation(m_remote.inet());
        m_remote.refresh(operation);
    });
}

void TransferOperations::uploadAsked() {
    guarded(kModule, QStringLiteral("lvLoc_dblClick"), [this] {
        // Only Yes goes on; any other answer does nothing.
        if (msgBox(QStringLiteral("Do you want to upload selected files?"), MsgButtons::YesNo,
                   MsgIcon::Question, {}, m_window) != MsgAnswer::Yes)
            return;
        DoMultiFileSend();
        // Cleared even when the request was only queued behind a running transfer.
        m_lvLoc->clearSelection();
    });
}

void TransferOperations::DoMultiFileSend() {
    // Checks for a current item, not for a selection; with no current item nothing is sent.
    if (!m_lvLoc->currentItem())
        return;
    // The original files under their own names; directories are not sent.
    submit({true, selectedLocalNames(true), m_local.directory(), m_remote.directory()});
}

void TransferOperations::DoLvRemDownload() {
    QTreeWidget* lvRem = m_remote.list();
    if (!lvRem->currentItem())
        return;
    // Directory entries are not fetched.
    QStringList names;
    for (const QString& name : m_remote.selectedNames()) {
        if (!isDirectoryEntry(name))
            names << name;
    }
    const QString dir = m_local.directory();
    // The ApplyAllRun lives through all of the overwrite questions below.
    const ApplyAllRun applyAllRun;
    bool asked = false;
    runCancellable(QStringLiteral("DoLvRemDownload"), [&] {
        for (const QString& name : names) {
            // One name that would leave the directory stops the whole download before any question
            // is asked.
            if (leavesDirectory(name)) {
                msgBox(QStringLiteral("The remote name ") + name +
                           QStringLiteral(" cannot be saved in the local directory; nothing was downloaded."),
                       MsgButtons::Ok, MsgIcon::Exclamation, {}, m_window);
                return;
            }
        }
        // Every question before anything is fetched (a queued download asks them now, too).
        for (const QString& name : names) {
            const QString target = LocalPath::join(dir, name);
            // An earlier "apply to all" answer skips the question; a no stops everything, and
            // nothing is submitted.
            if (LocalFiles::fileExists(target) && !gMsgApplyAll) {
                MyMsgBox(target + QStringLiteral(" exists, overwrite?"), m_window);
                if (!gMsgYes)
                    return;
            }
        }
        // Set only when every check passed; an error or a cancel while asking leaves it false.
        asked = true;
    });
    if (asked)
        submit({false, names, dir, m_remote.directory()});
}

void TransferOperations::submit(const TransferRequest& request) {
    // Asked while another transfer runs: it waits its turn, and that transfer's frame runs it; this
    // frame returns at once, so nothing waits inside another's wait.
    if (m_transferring) {
        // The request holds its own names and directories, so later navigation does not change
        // what it transfers.
        m_queue->append(request);
        return;
    }
    m_transferring = true;
    TransferRequest next = request;
    for (;;) {
        if (next.upload)
            sendFiles(next);
        else
            fetchFiles(next);
        // After each request the next queued one runs in this same frame, unless the window is
        // closing.
        if (m_closing || m_queue->isEmpty())
            break;
        next = m_queue->takeFirst();
    }
    m_transferring = false;
}

void TransferOperations::sendFiles(const TransferRequest& request) {
    // Upload shows the panel before its operation is made; download shows it inside its operation.
    m_panel.ShowStart(QStringLiteral("Sending"));
    const QString& dir = request.localDir;
    const QString& remoteDir = request.remoteDir;
    const bool cancelled = runCancellable(QStringLiteral("DoMultiFileSend"), [&] {
        // Cancelling this operation stops the copies' commands too.
        InetOperation operation(m_remote.inet(), [this] { m_connections->cancelCopies(); });
        QList<FileTransfer> files;
        for (const QString& name : request.names) {
            const QString source = LocalPath::join(dir, name);
            files.append({FtpCommand::put(source, RemotePath::join(remoteDir, name)),
                          QStringLiteral("Sending ") + source, name, QFileInfo(source).size()});
        }
        if (const int connections = connectionsFor(files.size()); connections > 1)
            transferInParallel(operation, files, connections);
        else
            transferInTurn(operation, files);
        // Lists the remote directory again in the same operation, so the sent files show.
        m_remote.refresh(operation);
    });
    // Reset here because an error can leave transferInTurn before it resets the count.
    m_fileCount = 0;
    // While closing, the panel is left alone.
    if (!m_closing)
        m_panel.ShowStop();
    if (cancelled)
        refreshRemoteAfterCancel();
}

void TransferOperations::fetchFiles(const TransferRequest& request) {
    const QString& dir = request.localDir;
    const QString& remoteDir = request.remoteDir;
    // Tells whether the panel is still shown when an error or a cancel leaves the steps midway.
    bool shown = false;
    const bool cancelled = runCancellable(QStringLiteral("DoLvRemDownload"), [&] {
        InetOperation operation(m_remote.inet(), [this] { m_connections->cancelCopies(); });
        m_panel.ShowStart(QStringLiteral("Download"));
        shown = true;
        // Parts of downloads that broke more than a week ago are of no use any more.
        PartialDownload::removeStale(dir);
        // The control writes each target only when the whole file has arrived.
        const auto command = [&](const QString& name) {
            return FtpCommand::get(RemotePath::join(remoteDir, name), LocalPath::join(dir, name),
                                   m_remote.listedSize(name));
        };
        QList<FileTransfer> files;
        for (const QString& name : request.names)
            files.append({command(name), QStringLiteral("Downloading remote file - ") + name, name,
                          m_remote.listedSize(name)});
        if (const int connections = connectionsFor(files.size()); connections > 1)
            transferInParallel(operation, files, connections);
        else
            transferInTurn(operation, files);
        // The panel is hidden before the pause and the local refill.
        m_panel.ShowStop();
        shown = false;
        operation.pause(kRefillPause);
        m_local.DoFIllLV();
        m_remote.clearSelection();
    });
    m_fileCount = 0;
    if (shown && !m_closing)
        m_panel.ShowStop();
    // After a cancel the local list is refilled so it shows the files that arrived before it.
    if (cancelled && !m_closing)
        m_local.DoFIllLV();
}

// Any answer but No counts as a yes. Example: names a and b give the question, a blank line, a and
// b on lines of their own, a blank line, then the note.
bool TransferOperations::confirmDelete(const QStringList& names, const QString& note) {
    QString list;
    for (const QString& name : names)
        list += name + kLineEnd;
    return msgBox(QStringLiteral("Are you sure you want to delete ") + kLineEnd + kLineEnd + list + kLineEnd +
                      kLineEnd + note,
                  MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Please confirm ..."),
                  m_window) != MsgAnswer::No;
}

void TransferOperations::DoLvRemDelete() {
    QTreeWidget* lvRem = m_remote.list();
    if (!lvRem->currentItem())
        return;
    QStringList names;
    for (const QString& name : m_remote.selectedNames()) {
        // "./" and "../" are skipped silently; any other directory entry stops the whole delete.
        if (name == QLatin1String("./") || name == QLatin1String("../"))
            continue;
        if (isDirectoryEntry(name)) {
            msgBox(QStringLiteral("Cannot delete directory."), MsgButtons::Ok, MsgIcon::None, {}, m_window);
            return;
        }
        names << name;
    }
    bool shown = false;
    const bool cancelled = runCancellable(QStringLiteral("DoLvRemDelete"), [&] {
        // Asked inside runCancellable but before the operation starts, so a no touches neither the
        // panel nor the control.
        if (!confirmDelete(names))
            return;
        InetOperation operation(m_remote.inet());
        m_panel.ShowStart(QStringLiteral("Delete"));
        shown = true;
        const QString remoteDir = m_remote.directory();
        for (const QString& name : names) {
            m_panel.setStep(QStringLiteral("Deleting remote file - ") + name);
            // Files are deleted in list order. A failure stops the rest and is reported, and files
            // deleted before it stay deleted.
            operation.run(FtpCommand::remove(RemotePath::join(remoteDir, name)));
        }
        m_remote.refresh(operation);
        m_panel.ShowStop();
        shown = false;
        lvRem->clearSelection();
    });
    if (shown && !m_closing)
        m_panel.ShowStop();
    if (cancelled)
        refreshRemoteAfterCancel();
}

void TransferOperations::DoLvLocDelete() {
    if (!m_lvLoc->currentItem())
        return;
    // Directories are included here, unlike an upload.
    const QStringList names = selectedLocalNames(false);
    const QString dir = m_local.directory();
    bool shown = false;
    runCancellable(QStringLiteral("DoLvLocDelete"), [&] {
        if (!confirmDelete(names, LocalFiles::permanentDeletionNote(dir)))
            return;
        // One operation at a time on this window, local ones included.
        InetOperation operation(m_remote.inet());
        m_panel.ShowStart(QStringLiteral("Delete"));
        shown = true;
        for (const QString& name : names) {
            m_panel.setStep(QStringLiteral("Deleting local file - ") + name);
            LocalFiles::discardFile(LocalPath::join(dir, name));
        }
        m_panel.ShowStop();
        shown = false;
        m_lvLoc->clearSelection();
        // Waits within the operation before the local list is filled again.
        operation.pause(kRefillPause);
        m_local.DoFIllLV();
    });
    if (shown && !m_closing)
        m_panel.ShowStop();
}

std::optional<QString> TransferOperations::askNewName(const QString& prompt, const QString& old) {
    const std::optional<QString> answer =
        dialogs().input(prompt, QStringLiteral("New Filename ..."), QStringLiteral("Exit"), m_window);
    // Cancel and an empty answer stop like "Exit".
    if (!answer || answer->isEmpty() || answer->toUpper() == QLatin1String("EXIT"))
        return std::nullopt;
    // Only No stops; the answer is returned as typed, untrimmed.
    if (msgBox(QStringLiteral("Are you sure you want to name ") + old + QStringLiteral(" to ") + *answer +
                   QStringLiteral("?"),
               MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Please verify ..."),
               m_window) == MsgAnswer::No)
        return std::nullopt;
    return answer;
}

void TransferOperations::DoLvRemRename() {
    runCancellable(QStringLiteral("DoLvRemRename"), [&] {
        const QTreeWidgetItem* current = m_remote.list()->currentItem();
        if (!current || current->text(0).isEmpty())
            return;
        const QString old = current->text(0);
        const std::optional<QString> name =
            askNewName(QStringLiteral("Enter the new name, or 'Exit' to exit"), old);
        if (!name)
            return;
        // A rename never replaces an entry of the directory.
        QTreeWidget* lvRem = m_remote.list();
        // Both names are compared without a trailing slash, so "docs" clashes with "docs/". The
        // comparison is case-sensitive.
        for (int i = 0; i < lvRem->topLevelItemCount(); ++i) {
            QString entry = lvRem->topLevelItem(i)->text(0);
            if (isDirectoryEntry(entry))
                entry.chop(1);
            QString wanted = *name;
            if (isDirectoryEntry(wanted))
                wanted.chop(1);
            if (entry == wanted) {
                msgBox(*name + QStringLiteral(" already exists; nothing was renamed."), MsgButtons::Ok,
                       MsgIcon::Exclamation, {}, m_window);
                return;
            }
        }
        InetOperation operation(m_remote.inet());
        const QString remoteDir = m_remote.directory();
        // Both the old and the new name are taken inside the shown remote directory.
        operation.run(
            FtpCommand::rename(RemotePath::join(remoteDir, old), RemotePath::join(remoteDir, *name)));
        m_remote.refresh(operation);
    });
}

void TransferOperations::DoLvLocRename() {
    runCancellable(QStringLiteral("DoLvLocRename"), [&] {
        const QTreeWidgetItem* current = m_lvLoc->currentItem();
        if (!current || current->text(0).isEmpty())
            return;
        const QString old = current->text(0);
        const std::optional<QString> name =
            askNewName(QStringLiteral("Enter the new file name, or 'Exit' to exit"), old);
        if (!name)
            return;
        const QString dir = m_local.directory();
        // Renames within the local directory, then refills the local list.
        LocalFiles::renameEntry(LocalPath::join(dir, old), LocalPath::join(dir, *name));
        m_local.DoFIllLV();
    });
}

void TransferOperations::mnuLVRemMakeDir_Click() {
    try {
        // The wait cursor is shown while the name dialog is open.
        m_window->setCursor(Qt::WaitCursor);
        const std::optional<QString> name =
            dialogs().input(QStringLiteral("Enter the name of the directory to create, or 'Exit' to cancel."),
                            QStringLiteral("Enter name"), QStringLiteral("Exit"), m_window);
        if (!name || name->isEmpty() || name->toUpper() == QLatin1String("EXIT")) {
            m_window->setCursor(Qt::ArrowCursor);
            return;
        }
        InetOperation operation(m_remote.inet());
        // Made inside the shown directory, which is then listed.
        operation.run(FtpCommand::mkdir(RemotePath::join(m_remote.directory(), *name)));
        m_remote.refresh(operation);
        m_window->setCursor(Qt::ArrowCursor);
    } catch (const OperationCancelled&) {
    } catch (...) {
        m_window->setCursor(Qt::ArrowCursor);
        // The message names this procedure and the module.
        msgBox(toAppError(std::current_exception()).description() +
                   QStringLiteral(" occurred in mnuLVRemMakeDir_Click in frmTransfer"),
               MsgButtons::Ok, MsgIcon::None, {}, m_window);
    }
}
