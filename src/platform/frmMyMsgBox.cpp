/*
 * A modal Yes/No confirmation with an "Apply to all files" box, laid out in twips. Only Yes writes
 * m_answer, pairing it with the check box's state, before it accepts.
 */
#include "platform/frmMyMsgBox.h"

#include "platform/FormControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

frmMyMsgBox::frmMyMsgBox(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmMyMsgBox"));
    setWindowTitle(QStringLiteral("Please Confirm ..."));
    setModal(true);
    // 6585 by 1905 twips is about 439 by 127 pixels at 96 DPI; the user cannot resize it.
    setFixedSize(Twips::toPixelsX(6585), Twips::toPixelsY(1905));

    lblString = named(new QLabel(text, this), "lblString");
    // The question names local paths, which are shown as they are.
    lblString->setTextFormat(Qt::PlainText);
    lblString->setWordWrap(true);
    lblString->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(lblString, 120, 120, 6165, 1170);

    chkApplyAll = named(new QCheckBox(QStringLiteral("Apply to all files"), this), "chkApplyAll");
    placeTwips(chkApplyAll, 120, 1440, 2535, 300);
    cmdYes = named(new QPushButton(QStringLiteral("Yes"), this), "cmdYes");
    placeTwips(cmdYes, 3960, 1380, 1095, 375);
    cmdNo = named(new QPushButton(QStringLiteral("No"), this), "cmdNo");
    placeTwips(cmdNo, 5190, 1380, 1095, 375);

    connect(cmdYes, &QPushButton::clicked, this, [this] {
        // The check box is read at the moment Yes is clicked.
        m_answer = {true, chkApplyAll->isChecked()};
        accept();
    });
    // No, Esc and the close box all leave the answer at No.
    connect(cmdNo, &QPushButton::clicked, this, &QDialog::reject);
}
