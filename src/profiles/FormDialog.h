#pragma once

#include <QDialog>

// A dialog-bordered window of the program. It is shown through showWindow(), never exec(), and Esc
// closes it like its close box does, so that a window held by a FormHolder is unloaded, not merely
// hidden.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
