/*
 * Implements the Dialogs interface for tests by queueing answers as QVariants of distinct types
 * and handing them out in order. Each dialog method builds a Prompt and passes it to take, which
 * records it and pops the next answer, then checks that the answer's type fits that dialog. An
 * empty queue or a wrong type fails the running test through QTest::qFail and returns a Cancel or
 * default value. The constructor installs this object in place of the current dialogs, and the
 * destructor puts the previous ones back.
 */
#include "ScriptedDialogs.h"

#include <algorithm>

#include <QFileInfo>
#include <QPrinter>
#include <QTest>

// Registering these types lets QVariant carry them and gives each one its own userType, which the
// dialog methods compare against.
Q_DECLARE_METATYPE(MsgAnswer)

namespace {
// An input answer: the text, or null for Cancel.
struct InputAnswer {
    // The wrapper gives an input answer its own type, so it cannot be mistaken for a file path,
    // which is queued as a plain QString.
    std::optional<QString> text;
};
struct IdentityResponse {
    std::function<IdentityAnswer()> respond;
};
struct PrinterAnswer {
    bool accept;
    // An empty path leaves the printer's output as it was, while a path switches the printer to
    // writing a PDF file.
    QString pdfPath;
};
} // namespace
Q_DECLARE_METATYPE(ApplyAllAnswer)
Q_DECLARE_METATYPE(InputAnswer)
Q_DECLARE_METATYPE(PrinterAnswer)
Q_DECLARE_METATYPE(IdentityResponse)

ScriptedDialogs::ScriptedDialogs() {
    m_previous = setDialogs(std::unique_ptr<Dialogs>(this));
}

ScriptedDialogs::~ScriptedDialogs() {
    // setDialogs hands back ownership of this object; release it rather than deleting it twice.
    setDialogs(std::move(m_previous)).release();
}

void ScriptedDialogs::answer(MsgAnswer answer) {
    m_answers.push_back(QVariant::fromValue(answer));
}

void ScriptedDialogs::answerInput(std::optional<QString> text) {
    m_answers.push_back(QVariant::fromValue(InputAnswer{std::move(text)}));
}

void ScriptedDialogs::answerFile(const QString& path) {
    m_answers.push_back(QVariant::fromValue(path));
}

void ScriptedDialogs::answerApplyAll(bool yes, bool applyAll) {
    // "Apply to all" is kept only together with Yes, so answerApplyAll(false, true) queues {false,
    // false}.
    m_answers.push_back(QVariant::fromValue(ApplyAllAnswer{yes, yes && applyAll}));
}

void ScriptedDialogs::answerPrinter(bool accept) {
    m_answers.push_back(QVariant::fromValue(PrinterAnswer{accept, {}}));
}

void ScriptedDialogs::answerPrinterToPdf(const QString& pdfPath) {
    m_answers.push_back(QVariant::fromValue(PrinterAnswer{true, pdfPath}));
}

void ScriptedDialogs::answerIdentity(IdentityAnswer answer) {
    // A fixed answer is wrapped in a function that returns it, so both overloads queue the same
    // type.
    answerIdentity([answer] { return answer; });
}

void ScriptedDialogs::answerIdentity(std::function<IdentityAnswer()> respond) {
    m_answers.push_back(QVariant::fromValue(IdentityResponse{std::move(respond)}));
}

int ScriptedDialogs::count(Prompt::Kind kind) const {
    return int(std::count_if(m_prompts.cbegin(), m_prompts.cend(),
                             [kind](const Prompt& p) { return p.kind == kind; }));
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList texts;
    for (const Prompt& p : m_prompts) {
        if (p.kind == Prompt::Kind::Message)
            texts << p.text;
    }
    return texts;
}

void ScriptedDialogs::clear() {
    m_prompts.clear();
    m_answers.clear();
    m_unexpected.clear();
}

QVariant ScriptedDialogs::take(const Prompt& prompt) {
    // The prompt is recorded first, so unexpected prompts also appear in prompts() and count().
    m_prompts << prompt;
    if (m_answers.empty()) {
        // Only the first unexpected prompt's text is kept, and the empty QVariant returned matches
        // no answer type, so the caller fails the test.
        if (m_unexpected.isEmpty())
            m_unexpected = prompt.text;
        return {};
    }
    QVariant next = m_answers.front();
    m_answers.pop_front();
    return next;
}

MsgAnswer ScriptedDialogs::message(const QString& text, const QString& title, MsgButtons buttons,
                                   MsgIcon icon, QWidget*) {
    Prompt p{Prompt::Kind::Message, text, title, icon, buttons, {}, {}};
    // Queued answers still come first: only when the queue is empty does acceptAllMessages answer,
    // and it records the prompt without calling take, so the prompt never counts as unexpected.
    if (m_acceptAll && m_answers.empty()) {
        m_prompts << p;
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes
                                                                                  : MsgAnswer::Ok;
    }
    const QVariant a = take(p);
    // The exact userType must match as well, so an answer queued for another kind of dialog fails
    // here instead of being converted.
    if (!a.canConvert<MsgAnswer>() || a.userType() != qMetaTypeId<MsgAnswer>()) {
        QTest::qFail(qPrintable(QStringLiteral("Unexpected message box: ") + text), __FILE__, __LINE__);
        // qFail records the failure, but this call still returns, so the program carries on as if
        // Cancel had been pressed.
        return MsgAnswer::Cancel;
    }
    return a.value<MsgAnswer>();
}

std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString& title,
                                              const QString& defaultText, QWidget*) {
    const QVariant a =
        take({Prompt::Kind::Input, prompt, title, MsgIcon::None, MsgButtons::OkCancel, defaultText, {}});
    if (a.userType() != qMetaTypeId<InputAnswer>()) {
        QTest::qFail(qPrintable(QStringLiteral("Unexpected input box: ") + prompt), __FILE__, __LINE__);
        return std::nullopt;
    }
    return a.value<InputAnswer>().text;
}

QString ScriptedDialogs::openFile(const QString& title, const QString& directory, const QString&, QWidget*) {
    const QVariant a =
        take({Prompt::Kind::OpenFile, title, title, MsgIcon::None, MsgButtons::OkCancel, directory, {}});
    if (a.userType() != QMetaType::QString) {
        QTest::qFail(qPrintable(QStringLiteral("Unexpected open dialog: ") + title), __FILE__, __LINE__);
        return {};
    }
    return a.toString();
}

QString ScriptedDialogs::saveFile(const SaveFileOptions& options, QWidget*) {
    const QVariant a = take({Prompt::Kind::SaveFile, options.title, options.title, MsgIcon::None,
                             MsgButtons::OkCancel, options.directory, options});
    if (a.userType() != QMetaType::QString) {
        QTest::qFail(qPrintable(QStringLiteral("Unexpected save dialog: ") + options.title), __FILE__,
                     __LINE__);
        return {};
    }
    QString path = a.toString();
    // With default suffix "pdf", an answer of "/tmp/out" becomes "/tmp/out.pdf", "/tmp/out.txt"
    // stays as it is, and an empty answer (Cancel) stays empty.
    if (!path.isEmpty() && !options.defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + options.defaultSuffix;
    return path;
}

ApplyAllAnswer ScriptedDialogs::confirmApplyAll(const QString& text, QWidget*) {
    const QVariant a = take({Prompt::Kind::ApplyAll,
                             text,
                             QStringLiteral("Please Confirm ..."),
                             MsgIcon::None,
                             MsgButtons::YesNo,
                             {},
                             {}});
    if (a.userType() != qMetaTypeId<ApplyAllAnswer>()) {
        QTest::qFail(qPrintable(QStringLiteral("Unexpected confirmation: ") + text), __FILE__, __LINE__);
        return {};
    }
    return a.value<ApplyAllAnswer>();
}

bool ScriptedDialogs::choosePrinter(QPrinter& printer, QWidget*) {
    // selectionOffered is true when the caller set the printer's range to Selection before asking.
    const QVariant a = take({Prompt::Kind::Printer,
                             QStringLiteral("Print"),
                             QStringLiteral("Print"),
                             MsgIcon::None,
                             MsgButtons::OkCancel,
                             {},
                             {},
                             printer.printRange() == QPrinter::Selection});
    if (a.userType() != qMetaTypeId<PrinterAnswer>()) {
        QTest::qFail("Unexpected print dialog", __FILE__, __LINE__);
        return false;
    }
    const PrinterAnswer answer = a.value<PrinterAnswer>();
    // A PDF path changes the printer only when the dialog was accepted.
    if (answer.accept && !answer.pdfPath.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(answer.pdfPath);
    }
    return answer.accept;
}

IdentityAnswer ScriptedDialogs::askServerIdentity(const IdentityQuestion& question, QWidget*) {
    Prompt prompt{
        Prompt::Kind::Identity, question.text, question.title, MsgIcon::None, MsgButtons::OkCancel, {}, {}};
    prompt.identityChanged = question.changed;
    prompt.identityDetails = question.details;
    prompt.identityForgettable = question.forgettable;
    const QVariant a = take(prompt);
    if (a.userType() != qMetaTypeId<IdentityResponse>()) {
        QTest::qFail(qPrintable(QStringLiteral("Unexpected identity question: ") + question.text), __FILE__,
                     __LINE__);
        return IdentityAnswer::Cancel;
    }
    // respond runs first and may close the session meanwhile; abandoned is checked afterwards, and
    // only when it is set, so a question abandoned during respond yields Cancel whatever respond
    // returned.
    const IdentityAnswer answer = a.value<IdentityResponse>().respond();
    if (question.abandoned && question.abandoned())
        return IdentityAnswer::Cancel;
    return answer;
}
