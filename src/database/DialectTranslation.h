#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The program writes its statements in the dialect its databases were first written for: square
// brackets around identifiers, "*" and "?" as the wildcards of LIKE, "DELETE * FROM", TEXT(n) for a
// text column of at most n characters. This is the one place that turns them into SQLite's.
namespace DialectTranslation {

// The escape character of every translated LIKE (the translation appends ESCAPE '\').
inline constexpr QChar LikeEscape = u'\\';

enum class StatementKind { Other, Select, Insert, Update, Delete, CreateTable };

struct Translated {
    QString text; // the statement SQLite runs
    StatementKind kind = StatementKind::Other;
    int parameterCount = 0;       // "?" placeholders, in order
    QList<int> patternParameters; // indexes of the placeholders that stand after LIKE
    QString table;                // the one table a SELECT reads, when it reads exactly one
};

Translated translate(QStringView statement);

// A LIKE pattern of the program's dialect ("*" any characters, "?" one character, "[c]" the
// character c itself) as a SQLite pattern under LikeEscape; every other character stays literal.
QString likePattern(QStringView pattern);

// A name in SQLite's own quotes.
QString quoteIdentifier(const QString& name);

// Declared text widths become CHECK constraints named by this rule, so that a refusal can say
// which column was too small. Returns false for any other constraint name.
QString widthConstraintName(const QString& column, int width);
bool parseWidthConstraintName(const QString& name, QString* column, int* width);

// Text columns declared without a width hold at most this many characters, as in the dialect.
inline constexpr int DefaultTextWidth = 255;

} // namespace DialectTranslation
