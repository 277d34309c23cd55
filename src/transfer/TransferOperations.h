#pragma once

#include <QObject>
#include <QStringList>
#include <optional>

class InetOperation;
class LocalPane;
class ProgressPanel;
class TransferConnections;
struct FileTransfer;
class QTreeWidget;
class QWidget;
class RemotePane;

// The file operations of the transfer window: upload, download, delete and rename on either side,
// and a new remote directory. Each runs as one operation on the window's FTP control, so a second
// one is refused while one runs; Cancel ends the whole operation, and the list it changed is then
// listed again.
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
    void DoLvRemDownload();
    void DoLvRemDelete();
    void DoLvLocDelete();
    void DoLvRemRename();
    void DoLvLocRename();
    void mnuLVRemMakeDir_Click();

    // The progress panel's Cancel.
    void cancel();
    // The window is closing: a cancelled operation lists nothing again.
    void setClosing(bool closing) { m_closing = closing; }
    // The connections beside the window's own control that transfers of several files use.
    TransferConnections& connections() const { return *m_connections; }

private:
    // Lists the shown remote directory again after a cancel, as an operation of its own.
    void refreshRemoteAfterCancel();
    void showFileProgress(qint64 done, qint64 total);
    // How many connections a transfer of `files` files uses: the setting, for several files.
    static int connectionsFor(qsizetype files);
    // Moves the files on that many connections within `operation`.
    void transferInParallel(InetOperation& operation, const QList<FileTransfer>& files, int connections);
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
    bool m_closing = false;
    int m_fileIndex = 0;
    int m_fileCount = 0;
};
