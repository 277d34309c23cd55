/*
 * Implements the program's dialogs with Qt's own message, input, file and print dialogs, plus the
 * program's apply-to-all box. Every method falls back to the active window when no parent is
 * given, runs its dialog modally with exec, and turns Qt's result into the program's answer types.
 * Message and identity boxes show their text as plain text. The server identity box can also be
 * withdrawn while it is open: a timer polls a callback from the question and closes the box.
 */
#include "platform/QtDialogs.h"

#include "platform/frmMyMsgBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace {
// Maps the program's icon kinds to Qt's; None, and any value the switch does not list, gives no
// icon.
QMessageBox::Icon toQt(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Maps button sets to Qt's standard buttons; a value the switch does not list falls back to a lone
// OK.
QMessageBox::StandardButtons toQt(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// With a null parent the dialog belongs to the active window, which is itself null when none of
// the program's windows is active.
QWidget* parentOrActive(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}
} // namespace

MsgAnswer QtDialogs::message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                             QWidget* parent) {
    QMessageBox box(toQt(icon), title, text, toQt(buttons), parentOrActive(parent));
    // Messages carry names from servers and files: never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Yes, No, Retry and Cancel map directly; OK and any other result fall to the default case.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Retry:
        return MsgAnswer::Retry;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        // Closing a box that has a Cancel button answers Cancel; otherwise it is OK.
        return buttons == MsgButtons::Ok || buttons == MsgButtons::YesNo ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& title,
                                        const QString& defaultText, QWidget* parent) {
    QInputDialog dialog(parentOrActive(parent));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // QInputDialog builds its prompt label itself, so its child labels are searched to make the
    // prompt plain text, as in the message boxes.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Cancelling gives nullopt, so an accepted empty text stays distinct from no answer.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtDialogs::openFile(const QString& title, const QString& directory, const QString& filter,
                            QWidget* parent) {
    // Returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(parentOrActive(parent), title, directory, filter);
}

QString QtDialogs::saveFile(const SaveFileOptions& options, QWidget* parent) {
    QFileDialog dialog(parentOrActive(parent), options.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Overwrite confirmation is left to the dialog; confirmOverwrite false turns it off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    dialog.setDefaultSuffix(options.defaultSuffix);
    if (!options.filters.isEmpty()) {
        dialog.setNameFilters(options.filters);
        // An out-of-range filterIndex selects the first filter instead, through value's default.
        dialog.selectNameFilter(options.filters.value(options.filterIndex, options.filters.first()));
    }
    if (!options.directory.isEmpty())
        dialog.setDirectory(options.directory);
    if (!options.fileName.isEmpty()) {
        // A whole path opens the dialog in its directory with its name proposed.
        const QFileInfo proposed(QDir(options.directory).filePath(options.fileName));
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string if nothing was selected.
    return dialog.selectedFiles().value(0);
}

ApplyAllAnswer QtDialogs::confirmApplyAll(const QString& text, QWidget* parent) {
    // The box keeps the answer itself, so exec's return value is not used.
    frmMyMsgBox box(text, parentOrActive(parent));
    box.exec();
    return box.answer();
}

bool QtDialogs::choosePrinter(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parentOrActive(parent));
    dialog.setWindowTitle(QStringLiteral("Print"));
    // No page numbers; "Selection" is offered when the caller asked to print a selection.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, printer.printRange() == QPrinter::Selection);
    return dialog.exec() == QDialog::Accepted;
}

IdentityAnswer QtDialogs::askServerIdentity(const IdentityQuestion& question, QWidget* parent) {
    // The details view takes precedence; otherwise a changed identity is critical and a new one a
    // warning.
    const QMessageBox::Icon icon = question.details   ? QMessageBox::Information
                                   : question.changed ? QMessageBox::Critical
                                                      : QMessageBox::Warning;
    QMessageBox box(icon, question.title, question.text, QMessageBox::NoButton, parentOrActive(parent));
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Window-modal: the window's other controls (Disconnect, Exit) stay reachable from elsewhere.
    box.setWindowModality(Qt::WindowModal);
    // accept stays null in the details view of an identity that cannot be forgotten, so only Close
    // is offered and every outcome is Cancel.
    QPushButton* accept = nullptr;
    if (question.details) {
        if (question.forgettable)
            accept = box.addButton(QStringLiteral("&Forget this trust..."), QMessageBox::DestructiveRole);
    } else {
        accept = question.changed
                     ? box.addButton(QStringLiteral("&Remove the stored identity..."),
                                     QMessageBox::DestructiveRole)
                     : box.addButton(QStringLiteral("&Trust this server"), QMessageBox::AcceptRole);
    }
    // Close for a changed identity or the details view, Cancel for a new one; being both default
    // and escape button, Enter or Escape alone never accepts.
    QPushButton* cancel =
        box.addButton(question.changed || question.details ? QMessageBox::Close : QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    // Declared after box, so it is destroyed first and its lambda never reaches a destroyed box;
    // it polls every 100 ms only while exec runs.
    QTimer watch;
    if (question.abandoned) {
        QObject::connect(&watch, &QTimer::timeout, &box, [&] {
            if (question.abandoned())
                box.reject();
        });
        watch.start(100);
    }
    box.exec();
    // A question withdrawn while open answers Cancel, even if a button was clicked.
    if (question.abandoned && question.abandoned())
        return IdentityAnswer::Cancel;
    if (!accept || box.clickedButton() != accept)
        return IdentityAnswer::Cancel;
    // In the changed and details views the accept button removes the stored identity; only a new
    // identity can be trusted.
    return question.changed || question.details ? IdentityAnswer::Remove : IdentityAnswer::Trust;
}
