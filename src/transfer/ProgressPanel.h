#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QString>

class AnimationPlayer;
class Pacing;
class PacedLabel;
class QLabel;
class QProgressBar;
class QPushButton;

// The transfer window's progress panel `picXfer`: the clip of the kind of work (`ani`), the step
// (`lblXfer`), the connection state (`lblServStat`), the file's progress and `cmdXferCancel`.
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

    // The clip file now loaded ("" when none).
    QString clipName() const { return m_clip; }
    AnimationPlayer* animation() const { return ani; }

Q_SIGNALS:
    void cancelClicked();

private:
    AnimationPlayer* ani;
    QLabel* lblXfer;
    QLabel* lblServStat;
    QProgressBar* barXfer;
    QLabel* lblXferBytes;
    QPushButton* cmdXferCancel;
    // Every file of a transfer changes the texts and the bar: they show the latest at most ten
    // times a second.
    PacedLabel* m_step;
    PacedLabel* m_serverState;
    PacedLabel* m_bytes;
    void showBar(int maximum, int value);
    Pacing* m_barPacing;
    int m_barMaximum = 1000;
    int m_barValue = 0;

    QString m_clip;
    qint64 m_lastDone = -1;
    QElapsedTimer m_clock; // since the file's first report
};
