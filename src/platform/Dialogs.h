#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class QPrinter;

enum class MsgIcon { None, Information, Question, Exclamation, Critical };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry };

// What a save dialog starts with.
struct SaveFileOptions {
    QString title;
    QString directory; // where the dialog opens; a directory in fileName wins
    QString fileName;  // the name proposed, bare or a whole path
    // Added to a typed name that has no suffix of its own ("bmp", without the dot); empty adds none.
    QString defaultSuffix;
    bool confirmOverwrite = true; // ask before an existing file is chosen
    QStringList filters;          // name filters such as "(*.bmp)", "Text (*.txt)"
    int filterIndex = 0;          // the filter selected at the start
};

// The answer of the confirmation dialog that offers "Apply to all files".
struct ApplyAllAnswer {
    bool yes = false;
    bool applyAll = false; // the box was ticked when Yes was pressed; false after No
};

// The question about a server's identity (a certificate or a host key that nothing vouches for), or
// the warning that a server's identity changed.
struct IdentityQuestion {
    QString title;
    QString text;         // host, the identity's details and fingerprints, as lines
    bool changed = false; // the warning: buttons to remove the stored identity or to close
    // The padlock's details of a session: a button to forget the stored trust (when `forgettable`)
    // and one to close; answered Remove and Cancel.
    bool details = false;
    bool forgettable = false;
    // Polled while the question is open: true closes it unanswered (the operation that asked was
    // cancelled: a disconnect, a newer connect, the end of the program).
    std::function<bool()> abandoned;
};
// Trust: the user trusts what the server showed. Remove: the user wants the stored identity of a
// changed server removed (confirmed apart). Cancel: neither, or the question was abandoned.
enum class IdentityAnswer { Trust, Remove, Cancel };

// Every prompt the program shows goes through this interface, so tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual MsgAnswer message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                              QWidget* parent) = 0;
    // The typed text, or nothing when the user cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& defaultText, QWidget* parent) = 0;
    // A chosen file path, or an empty text when the user cancelled.
    virtual QString openFile(const QString& title, const QString& directory, const QString& filter,
                             QWidget* parent) = 0;
    virtual QString saveFile(const SaveFileOptions& options, QWidget* parent) = 0;
    // A save dialog starting in `directory`; `filter` holds name filters separated by ";;".
    QString saveFile(const QString& title, const QString& directory, const QString& filter, QWidget* parent);
    // A Yes/No question that offers "Apply to all files" (closing it answers No).
    virtual ApplyAllAnswer confirmApplyAll(const QString& text, QWidget* parent = nullptr) = 0;
    // Lets the user set up the printer; false when cancelled. A printer whose range is the selection
    // offers to print the selection.
    virtual bool choosePrinter(QPrinter& printer, QWidget* parent) = 0;
    // Asks whether to trust a server's identity, or warns that it changed.
    virtual IdentityAnswer askServerIdentity(const IdentityQuestion& question, QWidget* parent) = 0;
};

// The program's dialogs; the Qt implementation unless another one was installed.
Dialogs& dialogs();
// Installs another implementation (tests); returns the previous one.
std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> replacement);

// The application title every box carries when its caller names no title.
QString appTitle();

// A message box: OK button, application title and no icon unless given.
MsgAnswer msgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                 const QString& title = {}, QWidget* parent = nullptr);
