#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <deque>
#include <functional>

// One prompt the program showed.
struct Prompt {
    enum class Kind { Message, Input, OpenFile, SaveFile, Printer, ApplyAll, Identity };
    Kind kind = Kind::Message;
    QString text; // message text or input prompt
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    QString defaultText;
    SaveFileOptions save;             // what a save dialog was given
    bool selectionOffered = false;    // a print dialog that offered to print only the selection
    bool identityChanged = false;     // the warning that a server's identity changed
    bool identityDetails = false;     // the padlock's details of a session
    bool identityForgettable = false; // ... offering to forget the stored trust
};

// Dialogs for tests: records every prompt and answers from a queue. A prompt that was not expected
// (no queued answer) fails the test with the prompt's text. Installed for its lifetime.
class ScriptedDialogs : public Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queue answers in the order the prompts will come.
    void answer(MsgAnswer answer);
    void answerInput(std::optional<QString> text);
    // The chosen path of an open or save dialog, empty for Cancel. A save dialog adds its default
    // suffix to a name without one, as the real dialog does with a typed name.
    void answerFile(const QString& path);
    // The confirmation with "Apply to all files": Yes or No (the box counts only with Yes).
    void answerApplyAll(bool yes, bool applyAll = false);
    void answerPrinter(bool accept);
    // Accepts the print dialog with the printer writing a PDF file at `pdfPath`.
    void answerPrinterToPdf(const QString& pdfPath);
    // The question about a server's identity (or the warning that it changed).
    void answerIdentity(IdentityAnswer answer);
    // Answers with what `respond` returns, called while the question is "open": it may press
    // buttons of the windows meanwhile (a disconnect, the end of the program). An answer given
    // after the question was abandoned counts as Cancel, as with the real dialog.
    void answerIdentity(std::function<IdentityAnswer()> respond);
    // Let every message box be answered OK (or its first button) without queueing.
    void acceptAllMessages(bool on = true) { m_acceptAll = on; }

    const QList<Prompt>& prompts() const { return m_prompts; }
    QStringList messageTexts() const;
    // How many prompts of one kind were shown.
    int count(Prompt::Kind kind) const;
    const Prompt& last() const { return m_prompts.last(); }
    int pendingAnswers() const { return int(m_answers.size()); }
    // An unexpected prompt seen so far, empty when none.
    const QString& unexpected() const { return m_unexpected; }
    void clear();

    MsgAnswer message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                      QWidget* parent) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText,
                                 QWidget* parent) override;
    QString openFile(const QString& title, const QString& directory, const QString& filter,
                     QWidget* parent) override;
    using Dialogs::saveFile;
    QString saveFile(const SaveFileOptions& options, QWidget* parent) override;
    ApplyAllAnswer confirmApplyAll(const QString& text, QWidget* parent) override;
    bool choosePrinter(QPrinter& printer, QWidget* parent) override;
    IdentityAnswer askServerIdentity(const IdentityQuestion& question, QWidget* parent) override;

private:
    QVariant take(const Prompt& prompt);

    QList<Prompt> m_prompts;
    std::deque<QVariant> m_answers;
    QString m_unexpected;
    bool m_acceptAll = false;
    std::unique_ptr<Dialogs> m_previous;
};
