/*
 * Turns failures into the program's numbered database errors, each with a fixed message text.
 * make() pairs each number with its wording and fills in a file, table or column name where the
 * message has one. fromSql() reads what the Qt SQL driver reported for SQLite. It first matches
 * the message text against SQLite's phrasings for a failed width check, a missing or duplicate
 * table, a missing column and bad syntax. Then it tries the primary result code, and last it falls
 * back to a generic engine failure that carries the reported text.
 */
#include "database/DatabaseErrors.h"

#include "database/DialectTranslation.h"

#include <QRegularExpression>
#include <QSqlError>
#include <sqlite3.h>

namespace DatabaseError {

AppError make(int number, const QString& detail) {
    switch (number) {
    case EngineFailure:
        return AppError(number, QStringLiteral("The database engine reported an error: %1.").arg(detail));
    case TableExists:
        return AppError(number, QStringLiteral("Table '%1' already exists.").arg(detail));
    case FileNotFound:
        return AppError(number, QStringLiteral("Couldn't find file '%1'.").arg(detail));
    case ReadOnly:
        return AppError(number, QStringLiteral("Cannot update. Database or object is read-only."));
    case PathNotValid:
        return AppError(number, QStringLiteral("'%1' isn't a valid path.").arg(detail));
    case TooFewParameters:
        return AppError(number, QStringLiteral("Too few parameters. Expected %1.").arg(detail));
    case CannotExecuteSelect:
        return AppError(number, QStringLiteral("Cannot execute a select query."));
    case SyntaxError:
        return AppError(number, QStringLiteral("Syntax error in statement: %1.").arg(detail));
    case TableNotFound:
        return AppError(number,
                        QStringLiteral("The database engine cannot find the input table or query '%1'. "
                                       "Make sure it exists and that its name is spelled correctly.")
                            .arg(detail));
    case FieldTooSmall:
        // With an empty detail the message is the bare description for the number; otherwise the
        // detail follows after a space, as fromSql() does with "Field 'x' holds at most n
        // characters."
        return AppError(number, detail.isEmpty() ? errorDescription(number)
                                                 : errorDescription(number) + QLatin1Char(' ') + detail);
    case DatabaseExists:
        return AppError(number, QStringLiteral("Database '%1' already exists.").arg(detail));
    case Locked:
        return AppError(number, QStringLiteral("Could not update; currently locked."));
    case ItemNotFound:
        return AppError(
            number,
            detail.isEmpty()
                ? QStringLiteral("Item not found in this collection.")
                : QStringLiteral("Item not found in this collection: there is no field '%1'.").arg(detail));
    case UnrecognizedFormat:
        return AppError(number, QStringLiteral("Unrecognized database format '%1'.").arg(detail));
    case ObjectInvalid:
        return AppError(number, QStringLiteral("Object invalid or no longer set."));
    // Numbers without a case here, NoCurrentRecord among them, are built from the number alone.
    default:
        return AppError(number);
    }
}

namespace {
// The name a message quotes, with or without quotes around it.
QString quotedName(const QString& text, const QString& pattern) {
    // A pattern with no match, or a first group that captured nothing, gives an empty name, which
    // callers take as no match.
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    if (!match.hasMatch())
        return {};
    QString name = match.captured(1);
    // When the captured name opens with a double quote, single quote or backtick, both its first
    // and last characters are dropped; a name shorter than two characters is kept as it is.
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'' || name.front() == u'`'))
        name = name.mid(1, name.size() - 2);
    return name;
}
} // namespace

AppError fromSql(const QSqlError& error, const QString& path) {
    // SQLite's own message is preferred; the driver's text is used when the engine gave none.
    const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    // The native code may be an extended result code; masking to its low byte yields the primary
    // code, so SQLITE_BUSY_SNAPSHOT (517) becomes SQLITE_BUSY (5) and reports Locked. A
    // non-numeric code gives -1, which matches no case below.
    const int primary = numeric ? (code & 0xff) : -1;

    // Text patterns are tried before the result code because these failures arrive under generic
    // codes that would otherwise end as EngineFailure. A width constraint name built by
    // widthConstraintName() gives back its column and width: "width_30_first_name" yields
    // first_name and 30.
    const QString constraint = quotedName(text, QStringLiteral("CHECK constraint failed: (\\S+)"));
    QString column;
    int width = 0;
    // A failed constraint whose name doesn't follow the width rule falls through to the remaining
    // checks.
    if (DialectTranslation::parseWidthConstraintName(constraint, &column, &width))
        return make(FieldTooSmall,
                    QStringLiteral("Field '%1' holds at most %2 characters.").arg(column).arg(width));
    // These patterns are anchored at both ends, so only the whole message matches, and the name
    // inside comes back without its quotes.
    if (const QString table = quotedName(text, QStringLiteral("^no such table: (.+)$")); !table.isEmpty())
        return make(TableNotFound, table);
    if (const QString table = quotedName(text, QStringLiteral("^table (.+) already exists$"));
        !table.isEmpty())
        return make(TableExists, table);
    if (const QString field = quotedName(text, QStringLiteral("^no such column: (.+)$")); !field.isEmpty())
        return make(ItemNotFound, field);
    // The whole reported text becomes the detail, so the message repeats what SQLite said.
    if (text.contains(QLatin1String("syntax error")) || text.contains(QLatin1String("incomplete input")))
        return make(SyntaxError, text);

    switch (primary) {
    // A file that isn't a database, or is damaged, is reported as an unrecognized format naming
    // the file.
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return make(UnrecognizedFormat, path);
    case SQLITE_CANTOPEN:
        return make(FileNotFound, path);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return make(ReadOnly);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return make(Locked);
    default:
        return make(EngineFailure, text.isEmpty() ? QStringLiteral("unknown failure") : text);
    }
}

} // namespace DatabaseError
