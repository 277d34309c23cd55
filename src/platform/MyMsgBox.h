#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// Answer state of the confirmation dialog, program-wide.
extern qint16 gMsgAnswer; // 0 while the dialog is open, 1 after Yes
extern bool gMsgYes;      // the last question was answered Yes
// "Apply to all files" was ticked when Yes was last pressed. No leaves it as it was; the run of files
// that asks clears it (ApplyAllRun).
extern bool gMsgApplyAll;

// Asks `text` in the confirmation dialog and leaves the answer in the flags above.
void MyMsgBox(const QString& text, QWidget* parent = nullptr);

// Holds "Apply to all files" to one run of files: cleared when the run starts and on every way out.
class ApplyAllRun {
public:
    ApplyAllRun() { gMsgApplyAll = false; }
    ~ApplyAllRun() { gMsgApplyAll = false; }
    ApplyAllRun(const ApplyAllRun&) = delete;
    ApplyAllRun& operator=(const ApplyAllRun&) = delete;
};
