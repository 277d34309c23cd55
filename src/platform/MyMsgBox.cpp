/*
 * Asks the confirmation dialog and keeps the answer in the program-wide flags.
 */
#include "platform/MyMsgBox.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"

qint16 gMsgAnswer = 0;
bool gMsgYes = false;
bool gMsgApplyAll = false;

void MyMsgBox(const QString& text, QWidget* parent) {
    gMsgAnswer = 0;
    guarded(QStringLiteral("WorkMod"), QStringLiteral("MyMsgBox"), [&] {
        const ApplyAllAnswer answer = dialogs().confirmApplyAll(text, parent);
        if (answer.yes) {
            gMsgAnswer = 1;
            gMsgApplyAll = answer.applyAll;
        }
    });
    // This is set after the guarded call, so anything but a Yes leaves it false.
    gMsgYes = gMsgAnswer == 1;
}
