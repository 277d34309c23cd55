/*
 * Builds FtpCommand values, either through named constructors or by parsing the text form. parse
 * matches the first word against a table of command words and argument counts and throws AppError
 * for anything it cannot place.
 */
#include "remote/FtpCommand.h"

#include "platform/AppError.h"

#include <QStringList>

FtpCommand FtpCommand::list(const QString& path) {
    return {Kind::List, path, {}};
}

FtpCommand FtpCommand::listWithOwnIdentity(const QString& path) {
    FtpCommand command{Kind::List, path, {}};
    command.ownIdentity = true;
    return command;
}

FtpCommand FtpCommand::cdup() {
    return {Kind::Cdup, {}, {}};
}

FtpCommand FtpCommand::get(const QString& remote, const QString& localFile, qint64 listedSize) {
    // Brace order follows the fields: kind, first, second, askSize, size. The remote path is first
    // here, while put below puts the local file first.
    return {Kind::Get, remote, localFile, false, listedSize};
}

FtpCommand FtpCommand::getWithSize(const QString& remote, const QString& localFile) {
    return {Kind::Get, remote, localFile, true};
}

FtpCommand FtpCommand::put(const QString& localFile, const QString& remote) {
    return {Kind::Put, localFile, remote};
}

FtpCommand FtpCommand::remove(const QString& remote) {
    return {Kind::Delete, remote, {}};
}

FtpCommand FtpCommand::rename(const QString& from, const QString& to) {
    return {Kind::Rename, from, to};
}

FtpCommand FtpCommand::mkdir(const QString& name) {
    return {Kind::Mkdir, name, {}};
}

FtpCommand FtpCommand::quit() {
    return {Kind::Quit, {}, {}};
}

FtpCommand FtpCommand::open() {
    return {Kind::Open, {}, {}};
}

FtpCommand FtpCommand::readRange(const QString& remote, qint64 offset, qint64 length) {
    FtpCommand command{Kind::ReadRange, remote, {}};
    command.offset = offset;
    command.length = length;
    return command;
}

namespace {

[[noreturn]] void refuse(const QString& text, const QString& why) {
    throw AppError(ErrorNumber::InvalidCall, QStringLiteral("Invalid FTP command \"%1\": %2").arg(text, why));
}

} // namespace

FtpCommand FtpCommand::parse(const QString& text) {
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // Only the first space splits word from rest: "dir my photos/" gives DIR and "my photos/".
    const QString word = (space < 0 ? text : text.left(space)).toUpper();
    const QString rest = space < 0 ? QString() : text.mid(space + 1);

    struct Form {
        const char* word;
        Kind kind;
        int arguments;
    };
    static const Form forms[] = {
        {"DIR", Kind::List, 1},    {"CDUP", Kind::Cdup, 0},     {"GET", Kind::Get, 2},
        {"PUT", Kind::Put, 2},     {"DELETE", Kind::Delete, 1}, {"RENAME", Kind::Rename, 2},
        {"MKDIR", Kind::Mkdir, 1}, {"QUIT", Kind::Quit, 0},
    };
    for (const Form& form : forms) {
        if (word != QLatin1String(form.word))
            continue;
        switch (form.arguments) {
        case 0:
            if (!rest.isEmpty())
                refuse(text, QStringLiteral("the command takes no argument"));
            // A single trailing space still leaves rest empty, so "CDUP " is accepted too.
            return {form.kind, {}, {}};
        case 1:
            // DIR alone is allowed and lists with an empty path.
            if (rest.isEmpty() && form.kind != Kind::List)
                refuse(text, QStringLiteral("the command needs an argument"));
            return {form.kind, rest, {}};
        default: {
            // Splits at every space, so a doubled space ("GET a  b") yields an empty middle part
            // and "GET a b c" yields three parts; both are refused.
            const QStringList parts = rest.split(QLatin1Char(' '));
            if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
                refuse(text, QStringLiteral("the command needs two arguments separated by one space"));
            return {form.kind, parts[0], parts[1]};
        }
        }
    }
    // ReadRange and Open have no row in the table, so their words reach this refusal too.
    refuse(text, QStringLiteral("unknown command"));
}
