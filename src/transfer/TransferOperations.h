#pragma once

#include <QObject>
#include <QStringList>
#include <optional>

class InetOperation;
class LocalPane;
class ProgressPanel;
class TransferConnections;
class TransferQueue;
struct FileTransfer;
struct TransferRequest;
class QTreeWidget;
class QWidget;
class RemotePane;

// The file operations of the transfer window: upload, download, delete and rename on either side,
// and a new remote directory. Each runs as one operation on the window's FTP control, so a second
// one is refused while one runs; Cancel ends the whole operation, and the list it changed is then
// listed again. An upload or download asked for while another transfer runs joins the queue that
// the progress panel shows (its questions asked at once) and runs when its turn comes; Cancel stops
// the running transfer and empties the queue. A file broken off by the server or the line is tried
// again before anything is reported (see CutTransfers).
class TransferOperations : public QObject {
    Q_OBJECT
public:
    // After a download or a local delete the local list is filled again only after this pause.
    static constexpr int kRefillPause = 1000; // ms

    TransferOperations(QWidget* window, LocalPane& local, RemotePane& remote, ProgressPanel& panel,
                       QTreeWidget* lvLoc, QObject* parent);

    // A double click on a local file, or Upload: asks, then sends the selected files.
    void uploadAsked();
    // Sends the selected local files (directories are skipped) into the shown remote directory.
    void DoMultiFileSend();
    // Fetches the selected remote files into the shown local directory, after its questions.
    void DoLvRemDownload();
    void DoLvRemDelete();
    void DoLvLocDelete();
    void DoLvRemRename();
    void DoLvLocRename();
    void mnuLVRemMakeDir_Click();

    // The progress panel's Cancel.
    void cancel();
    // The window is closing: a cancelled operation lists nothing again.
    void setClosing(bool closing);
    // The connections beside the window's own control that transfers of several files use.
    TransferConnections& connections() const { return *m_connections; }

private:
    // Runs the transfer, then those that joined the queue meanwhile; or queues it behind the one
    // running.
    void submit(const TransferRequest& request);
    void sendFiles(const TransferRequest& request);
    void fetchFiles(const TransferRequest& request);
    // Lists the shown remote directory again after a cancel, as an operation of its own.
    void refreshRemoteAfterCancel();
    void showFileProgress(qint64 done, qint64 total);
    // How many connections a transfer of `files` files uses: the setting, for several files.
    static int connectionsFor(qsizetype files);
    // Moves the files on that many connections within `operation`, then reports those that kept
    // breaking off.
    void transferInParallel(InetOperation& operation, const QList<FileTransfer>& files, int connections);
    // Moves the files one after another on the window's control: each step names its file, and
    // one that keeps breaking off is reported at the end (see CutTransfers).
    void transferInTurn(InetOperation& operation, const QList<FileTransfer>& files);
    QStringList selectedLocalNames(bool filesOnly) const;
    // `note` follows the list of names (the local side's word where nothing goes to a trash).
    bool confirmDelete(const QStringList& names, const QString& note = {});
    // The new name for `old`, or nothing when the user stopped.
    std::optional<QString> askNewName(const QString& prompt, const QString& old);

    QWidget* m_window;
    LocalPane& m_local;
    RemotePane& m_remote;
    ProgressPanel& m_panel;
    QTreeWidget* m_lvLoc;
    TransferConnections* m_connections;
    TransferQueue* m_queue;
    bool m_transferring = false; // a transfer's frame is on the stack: a new one joins the queue
    bool m_closing = false;
    int m_fileIndex = 0;
    int m_fileCount = 0;
};
