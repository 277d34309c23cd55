#pragma once

#include <QWidget>

class AnimationPlayer;
class QLabel;

// "Cataloging all photos": the progress window of a catalogue run. A tool window of the main
// window, so it stays above the main window without being modal and without a place in the task
// bar: dialogs asked during the run come before it, and it never holds the program after the run.
class frmBusy : public QWidget {
    Q_OBJECT
public:
    explicit frmBusy(QWidget* owner);

    AnimationPlayer* ani = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblCatStatus = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
