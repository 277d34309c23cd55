/*
 * Declares the Qt implementation of the Dialogs interface; each override opens a modal dialog and
 * returns the program's own answer type.
 */
#pragma once

#include "platform/Dialogs.h"

// The dialogs a user sees: Qt's message, input, file and print dialogs.
class QtDialogs : public Dialogs {
public:
    MsgAnswer message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                      QWidget* parent) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText,
                                 QWidget* parent) override;
    QString openFile(const QString& title, const QString& directory, const QString& filter,
                     QWidget* parent) override;
    using Dialogs::saveFile;
    // Overriding this one overload would hide the base class's other saveFile overloads; the using
    // declaration above keeps them callable.
    QString saveFile(const SaveFileOptions& options, QWidget* parent) override;
    ApplyAllAnswer confirmApplyAll(const QString& text, QWidget* parent) override;
    bool choosePrinter(QPrinter& printer, QWidget* parent) override;
    IdentityAnswer askServerIdentity(const IdentityQuestion& question, QWidget* parent) override;
};
