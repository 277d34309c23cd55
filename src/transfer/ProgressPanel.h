#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <QString>

class AnimationPlayer;
class Pacing;
class PacedLabel;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// How far a transfer of several files on several connections has come.
struct TransferProgress {
    int filesDone = 0;
    int fileCount = 0;
    qint64 bytesDone = 0;
    qint64 bytesTotal = -1; // -1: not known yet
    struct RunningFile {
        QString name;
        qint64 done = 0;
        qint64 total = -1;
    };
    // One line for each file moving now.
    QList<RunningFile> running;
};

// The transfer window's progress panel `picXfer`: the clip of the kind of work (`ani`), the step
// (`lblXfer`), the connection state (`lblServStat`), the file's progress and `cmdXferCancel`. A
// transfer on several connections shows the whole transfer instead of one file, and below it a
// line for each file moving (`lblXferFiles`), the panel growing to hold them. Transfers waiting
// their turn are listed below (`lstXferQueue`); `cmdXferQueueRemove` takes the selected one out.
class ProgressPanel : public QFrame {
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget* parent);

    // Shows the panel and plays the clip of `kind` ("Sending", "Download", "Delete"); any other
    // kind keeps the clip that is loaded. Errors are ignored.
    void ShowStart(const QString& kind);
    // Stops the clip and hides the panel.
    void ShowStop();

    void setStep(const QString& text);
    // "Status = " and the connection state's text.
    void setServerState(const QString& text);
    // The file in work: `index` of `count` files, `done` of `total` bytes (total < 0: unknown).
    void setFileProgress(int index, int count, qint64 done, qint64 total);
    void clearFileProgress();
    // The whole of a transfer on several connections; `lines` running files at most will be shown
    // (the panel takes their room now). The speed counts from beginTransfer.
    void beginTransfer(int lines);
    void setTransferProgress(const TransferProgress& progress);
    // The transfers waiting, one line each; none hides the list.
    void setQueue(const QStringList& entries);

    // The clip file now loaded ("" when none).
    QString clipName() const { return m_clip; }
    AnimationPlayer* animation() const { return ani; }

Q_SIGNALS:
    void cancelClicked();
    // The user took this entry of the queue out.
    void removeQueued(int index);

private:
    AnimationPlayer* ani;
    QLabel* lblXfer;
    QLabel* lblServStat;
    QProgressBar* barXfer;
    QLabel* lblXferBytes;
    QLabel* lblXferFiles;
    QPushButton* cmdXferCancel;
    QListWidget* lstXferQueue;
    QPushButton* cmdXferQueueRemove;
    // Every file of a transfer changes the texts and the bar: they show the latest at most ten
    // times a second.
    PacedLabel* m_step;
    PacedLabel* m_serverState;
    PacedLabel* m_bytes;
    PacedLabel* m_files;
    void showBar(int maximum, int value);
    // Room for `lines` lines of running files (0: the panel as designed), and for the queue.
    void makeRoom(int lines);
    void placeParts();
    int m_fileLines = 0;
    Pacing* m_barPacing;
    int m_barMaximum = 1000;
    int m_barValue = 0;

    QString m_clip;
    qint64 m_lastDone = -1;
    QElapsedTimer m_clock; // since the file's first report, or the transfer's start
};
