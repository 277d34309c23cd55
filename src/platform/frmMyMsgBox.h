#pragma once

#include "platform/Dialogs.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The confirmation window: a question with Yes and No and the box "Apply to all files". It is made
// anew for every question, so the box starts unticked each time; closing it answers No.
class frmMyMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit frmMyMsgBox(const QString& text, QWidget* parent = nullptr);

    // Yes and the box's state when Yes was pressed; No until then.
    ApplyAllAnswer answer() const { return m_answer; }

    QLabel* lblString = nullptr;
    QCheckBox* chkApplyAll = nullptr;
    QPushButton* cmdYes = nullptr;
    QPushButton* cmdNo = nullptr;

private:
    ApplyAllAnswer m_answer;
};
