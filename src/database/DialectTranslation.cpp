/*
 * Translates statements from the program's dialect into SQLite text. translate() splits a
 * statement into tokens and classifies it by its first words. It rewrites the tokens for that
 * kind: DELETE targets are dropped, the text column types of CREATE TABLE are replaced, and the
 * single table of a SELECT is noted. Outside CREATE TABLE it adds an ESCAPE clause to each
 * translated LIKE, then renders the tokens back to text. Identifiers and literals are held
 * unquoted in their tokens and re-quoted SQLite's way when rendered. parseWidthConstraintName()
 * reads back the constraint names built here, so an error can name the column.
 */
#include "database/DialectTranslation.h"

#include "database/DatabaseErrors.h"

#include <algorithm>
#include <vector>

namespace DialectTranslation {
namespace {

enum class TokenKind { Space, Word, Identifier, Literal, Placeholder, Symbol };

// Every token but a placeholder keeps ordinal -1, so translate() can take the highest ordinal plus
// one as the placeholder count.
struct Token {
    TokenKind kind;
    QString text;     // the word, symbol or space as written; the name or value for identifiers and literals
    int ordinal = -1; // placeholders: their position among the placeholders
};

// '$' counts as a word character, so a name like a$b is a single Word token.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The text up to `close`, a doubled `close` standing for one; sets `end` past the closing one.
QString quoted(QStringView s, qsizetype start, QChar close, bool doubling, qsizetype* end) {
    // Example: for 'it''s' with doubling, reading starts past the opening quote, the doubled quote
    // is kept as one, end lands past the final quote and the value is it's. Brackets don't double,
    // so [a]]b] closes at the first ].
    QString value;
    for (qsizetype i = start; i < s.size(); ++i) {
        if (s[i] != close) {
            value += s[i];
        } else if (doubling && i + 1 < s.size() && s[i + 1] == close) {
            value += close;
            ++i;
        } else {
            *end = i + 1;
            return value;
        }
    }
    // Running off the end without the closing character is a syntax error; the message names the
    // opening character, so an open bracket reads "a [ is not closed".
    throw DatabaseError::make(DatabaseError::SyntaxError,
                              QStringLiteral("a %1 is not closed").arg(close == u']' ? u'[' : close));
}

// Each run of whitespace becomes one Space token rendered back as written, so the translated text
// keeps the statement's layout. A "?" inside a literal or quoted name is consumed by quoted() and
// never becomes a placeholder; the others are numbered from 0 in order of appearance.
std::vector<Token> tokenize(QStringView s) {
    std::vector<Token> tokens;
    int placeholders = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        qsizetype end = i + 1;
        if (c.isSpace()) {
            while (end < s.size() && s[end].isSpace())
                ++end;
            tokens.push_back({TokenKind::Space, s.mid(i, end - i).toString()});
        } else if (c == u'\'' || c == u'"') {
            // The dialect takes both quotes for text literals.
            tokens.push_back({TokenKind::Literal, quoted(s, i + 1, c, true, &end)});
        } else if (c == u'[') {
            tokens.push_back({TokenKind::Identifier, quoted(s, i + 1, u']', false, &end)});
        } else if (c == u'`') {
            tokens.push_back({TokenKind::Identifier, quoted(s, i + 1, u'`', true, &end)});
        } else if (c == u'?') {
            tokens.push_back({TokenKind::Placeholder, QStringLiteral("?"), placeholders++});
        } else if (isWordChar(c)) {
            while (end < s.size() && isWordChar(s[end]))
                ++end;
            tokens.push_back({TokenKind::Word, s.mid(i, end - i).toString()});
        } else {
            // Every other character becomes its own one-character Symbol token, which isSymbol()
            // relies on when it reads only the first character.
            tokens.push_back({TokenKind::Symbol, QString(c)});
        }
        i = end;
    }
    return tokens;
}

// Keyword tests ignore case, and a bracketed or quoted name never counts as a keyword because it
// is an Identifier token.
bool isWord(const Token& t, QLatin1StringView word) {
    return t.kind == TokenKind::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

bool isSymbol(const Token& t, char16_t symbol) {
    return t.kind == TokenKind::Symbol && t.text.front() == symbol;
}

// The index of the first token at or after `from` that is not blank, or tokens.size().
size_t nextSignificant(const std::vector<Token>& tokens, size_t from) {
    while (from < tokens.size() && tokens[from].kind == TokenKind::Space)
        ++from;
    return from;
}

// The index of the first `word` outside parentheses at or after `from`, or tokens.size().
size_t findAtTopLevel(const std::vector<Token>& tokens, size_t from, QLatin1StringView word) {
    // Parentheses change the depth, so in "SELECT (SELECT 1 FROM u) FROM t" the first FROM, at
    // depth 1, is passed over and the second is returned.
    int depth = 0;
    for (size_t i = from; i < tokens.size(); ++i) {
        if (isSymbol(tokens[i], u'('))
            ++depth;
        else if (isSymbol(tokens[i], u')'))
            --depth;
        else if (depth == 0 && isWord(tokens[i], word))
            return i;
    }
    return tokens.size();
}

// Single quotes are doubled; every other character, backslash included, is copied unchanged.
QString quoteLiteral(const QString& value) {
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

bool isName(const Token& t) {
    return t.kind == TokenKind::Identifier || t.kind == TokenKind::Word;
}

// The first significant word decides, except CREATE, which must be followed directly by TABLE:
// "CREATE TEMP TABLE" or "CREATE INDEX" come out as Other and get no column translation.
StatementKind kindOf(const std::vector<Token>& tokens) {
    const size_t first = nextSignificant(tokens, 0);
    if (first == tokens.size())
        return StatementKind::Other;
    const Token& t = tokens[first];
    if (isWord(t, QLatin1StringView("SELECT")))
        return StatementKind::Select;
    if (isWord(t, QLatin1StringView("INSERT")))
        return StatementKind::Insert;
    if (isWord(t, QLatin1StringView("UPDATE")))
        return StatementKind::Update;
    if (isWord(t, QLatin1StringView("DELETE")))
        return StatementKind::Delete;
    const size_t second = nextSignificant(tokens, first + 1);
    if (isWord(t, QLatin1StringView("CREATE")) && second < tokens.size() &&
        isWord(tokens[second], QLatin1StringView("TABLE")))
        return StatementKind::CreateTable;
    return StatementKind::Other;
}

// "DELETE * FROM t" and "DELETE t.* FROM t": SQLite names nothing between DELETE and FROM.
void dropDeleteTargets(std::vector<Token>& tokens) {
    const size_t del = nextSignificant(tokens, 0);
    const size_t from = findAtTopLevel(tokens, del + 1, QLatin1StringView("FROM"));
    // A DELETE with no top-level FROM is left as written.
    if (from == tokens.size())
        return;
    // Every token between DELETE and FROM is replaced by one space: "DELETE t.* FROM t" becomes
    // "DELETE FROM t", and "DELETE FROM t" keeps its text because the single space erased is put
    // back.
    tokens.erase(tokens.begin() + del + 1, tokens.begin() + from);
    tokens.insert(tokens.begin() + del + 1, {TokenKind::Space, QStringLiteral(" ")});
}

// Every LIKE gets SQLite's wildcards: literal patterns are translated here, bound ones are noted
// so that their values are translated when bound.
void translateLikes(std::vector<Token>& tokens, QList<int>* patternParameters) {
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens[i], QLatin1StringView("LIKE")))
            continue;
        // Only a literal or a placeholder directly after LIKE is translated; a column or
        // expression there is left alone and gets no ESCAPE clause.
        const size_t operand = nextSignificant(tokens, i + 1);
        if (operand == tokens.size())
            continue;
        if (tokens[operand].kind == TokenKind::Literal)
            tokens[operand].text = likePattern(tokens[operand].text);
        else if (tokens[operand].kind == TokenKind::Placeholder)
            patternParameters->append(tokens[operand].ordinal);
        else
            continue;
        const std::vector<Token> escape{{TokenKind::Space, QStringLiteral(" ")},
                                        {TokenKind::Word, QStringLiteral("ESCAPE")},
                                        {TokenKind::Space, QStringLiteral(" ")},
                                        {TokenKind::Literal, QString(LikeEscape)}};
        // The four tokens go right after the operand and render as " ESCAPE '\'"; the literal
        // token holds the bare backslash and render() adds the quotes.
        tokens.insert(tokens.begin() + operand + 1, escape.begin(), escape.end());
        // i lands on the last inserted token, so the loop's increment moves past the added clause.
        i = operand + escape.size();
    }
}

bool isTextType(const QString& type) {
    static const QStringList names{QStringLiteral("TEXT"),    QStringLiteral("CHAR"),
                                   QStringLiteral("VARCHAR"), QStringLiteral("CHARACTER"),
                                   QStringLiteral("STRING"),  QStringLiteral("ALPHANUMERIC"),
                                   QStringLiteral("NVARCHAR")};
    // Type names compare whole and case-blind: "varchar" matches, "VARCHAR2" doesn't.
    return names.contains(type, Qt::CaseInsensitive);
}

bool isLongTextType(const QString& type) {
    static const QStringList names{QStringLiteral("MEMO"), QStringLiteral("LONGTEXT"),
                                   QStringLiteral("LONGCHAR"), QStringLiteral("NOTE"),
                                   QStringLiteral("NTEXT")};
    return names.contains(type, Qt::CaseInsensitive);
}

// One column definition: its text type becomes a case-blind SQLite text column with its width checked.
void translateColumn(std::vector<Token>& tokens, size_t begin, size_t end) {
    // [begin, end) is one definition of the column list. A definition without a name, one that
    // starts with a bare table-constraint keyword, or one whose type isn't a word is left
    // unchanged.
    const size_t name = nextSignificant(tokens, begin);
    if (name >= end || !isName(tokens[name]))
        return;
    static const QStringList tableConstraints{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                              QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN"),
                                              QStringLiteral("CHECK")};
    // Only a bare word is tested against these keywords, so a column written [Check] is still
    // translated.
    if (tokens[name].kind == TokenKind::Word &&
        tableConstraints.contains(tokens[name].text, Qt::CaseInsensitive))
        return;
    const size_t type = nextSignificant(tokens, name + 1);
    if (type >= end || tokens[type].kind != TokenKind::Word)
        return;
    const QString column = tokens[name].text;
    const bool longText = isLongTextType(tokens[type].text);
    if (!longText && !isTextType(tokens[type].text))
        return;

    // Long text types get width 0 and so no CHECK; a text type without "(n)" gets
    // DefaultTextWidth.
    int width = longText ? 0 : DefaultTextWidth;
    size_t last = type; // the last token of the type, its width included
    const size_t open = nextSignificant(tokens, type + 1);
    if (!longText && open < end && isSymbol(tokens[open], u'(')) {
        const size_t number = nextSignificant(tokens, open + 1);
        const size_t close = nextSignificant(tokens, number + 1);
        bool ok = false;
        // Example: "Name TEXT(50)" gives width 50, with last at the ")". Anything but a number
        // followed directly by ")", or a number of zero or less, is refused: "TEXT()" and
        // "TEXT(0)" both throw a syntax error.
        if (close < end && isSymbol(tokens[close], u')'))
            width = tokens[number].text.toInt(&ok);
        if (!ok || width <= 0)
            throw DatabaseError::make(
                DatabaseError::SyntaxError,
                QStringLiteral("the width of column '%1' is not a positive number").arg(column));
        last = close;
    }
    // The password column holds the protected form, whatever width an earlier file declared.
    if (column.compare(QLatin1String("pass"), Qt::CaseInsensitive) == 0)
        width = 0;

    // NOCASE makes comparisons on the column case-blind. With width 50 on Name, the constraint is
    // named "width_50_Name". A NULL value passes, because every comparison then gives NULL and a
    // CHECK fails only on false.
    QString type_ = QStringLiteral("TEXT COLLATE NOCASE");
    if (width > 0)
        // length() stops at a NUL; a value holding one is measured by all its bytes, so that no
        // character behind a NUL escapes the check. The byte count comes first: it settles nearly every
        // value at once, where the character count and the search for a NUL cost every insert a third.
        type_ +=
            QStringLiteral(" CONSTRAINT %1 CHECK (length(CAST(%2 AS BLOB)) <= %3 OR (length(%2) <= %3 AND "
                           "instr(%2, char(0)) = 0))")
                .arg(quoteIdentifier(widthConstraintName(column, width)), quoteIdentifier(column))
                .arg(width);
    // The type tokens, "(n)" included, become one Word token holding the whole new type text,
    // which render() emits as written; NOT NULL, DEFAULT and the like after the type stay in
    // place.
    tokens.erase(tokens.begin() + type, tokens.begin() + last + 1);
    tokens.insert(tokens.begin() + type, {TokenKind::Word, type_});
}

void translateCreateTable(std::vector<Token>& tokens) {
    // The statement's first "(" opens the column list; a CREATE TABLE without one is left
    // unchanged.
    size_t open = 0;
    while (open < tokens.size() && !isSymbol(tokens[open], u'('))
        ++open;
    if (open == tokens.size())
        return;
    // Walk back from the closing parenthesis so that rewriting a column leaves earlier indexes valid.
    std::vector<std::pair<size_t, size_t>> columns;
    int depth = 0;
    size_t start = open + 1;
    // Each pair is the token range of one definition, ending at its top-level comma or at the ")"
    // closing the list; commas inside a type's own parentheses or a CHECK don't split.
    for (size_t i = open + 1; i < tokens.size(); ++i) {
        if (isSymbol(tokens[i], u'(')) {
            ++depth;
        } else if (isSymbol(tokens[i], u')') && depth > 0) {
            --depth;
        } else if (depth == 0 && (isSymbol(tokens[i], u',') || isSymbol(tokens[i], u')'))) {
            columns.emplace_back(start, i);
            start = i + 1;
            if (isSymbol(tokens[i], u')'))
                break;
        }
    }
    for (auto it = columns.rbegin(); it != columns.rend(); ++it)
        translateColumn(tokens, it->first, it->second);
}

// The table of "SELECT ... FROM t [WHERE ...|ORDER ...]", or empty when the statement reads more.
QString singleTable(const std::vector<Token>& tokens) {
    const size_t from = findAtTopLevel(tokens, 0, QLatin1StringView("FROM"));
    // With no top-level FROM, from is tokens.size() and name falls past the end, so the result is
    // empty.
    const size_t name = nextSignificant(tokens, from + 1);
    if (name >= tokens.size() || !isName(tokens[name]))
        return {};
    // Only a bare table followed by nothing, ";", WHERE or ORDER counts; an alias, a join or a
    // list of tables gives empty. The name comes back without its quotes.
    const size_t after = nextSignificant(tokens, name + 1);
    if (after == tokens.size() || isSymbol(tokens[after], u';') ||
        isWord(tokens[after], QLatin1StringView("WHERE")) ||
        isWord(tokens[after], QLatin1StringView("ORDER")))
        return tokens[name].text;
    return {};
}

// Words, symbols, spaces and placeholders are emitted as written, identifiers in double quotes and
// literals in single quotes: [My Table] becomes "My Table", and "abc" becomes 'abc'.
QString render(const std::vector<Token>& tokens) {
    QString text;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case TokenKind::Identifier:
            text += quoteIdentifier(t.text);
            break;
        case TokenKind::Literal:
            text += quoteLiteral(t.text);
            break;
        default:
            text += t.text;
        }
    }
    return text;
}

} // namespace

Translated translate(QStringView statement) {
    std::vector<Token> tokens = tokenize(statement);
    Translated result;
    result.kind = kindOf(tokens);
    // Non-placeholder tokens carry -1, so the count ends as the highest ordinal plus one, or 0
    // with no placeholders.
    for (const Token& t : tokens)
        result.parameterCount = std::max(result.parameterCount, t.ordinal + 1);

    switch (result.kind) {
    case StatementKind::Delete:
        dropDeleteTargets(tokens);
        break;
    case StatementKind::CreateTable:
        translateCreateTable(tokens);
        break;
    case StatementKind::Select:
        result.table = singleTable(tokens);
        break;
    default:
        break;
    }
    // LIKE is handled after the kind-specific rewrite, over the final tokens; inside a CREATE
    // TABLE it is left as written.
    if (result.kind != StatementKind::CreateTable)
        translateLikes(tokens, &result.patternParameters);
    result.text = render(tokens);
    return result;
}

// Example: "a*[?]b_" becomes "a%?b\_": "*" turns to "%", "[?]" to a plain "?", and the dialect's
// literal "_" is escaped; "100%" becomes "100\%".
QString likePattern(QStringView pattern) {
    QString out;
    out.reserve(pattern.size() + 8);
    auto literal = [&out](QChar c) {
        if (c == u'%' || c == u'_' || c == LikeEscape)
            out += LikeEscape;
        out += c;
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'*') {
            out += u'%';
        } else if (c == u'?') {
            out += u'_';
        } else if (c == u'[' && i + 2 < pattern.size() && pattern[i + 2] == u']') {
            literal(pattern[i + 1]); // "[*]", "[?]", "[[]": the character itself
            i += 2;
        } else {
            literal(c);
        }
    }
    return out;
}

// Embedded double quotes are doubled: a"b becomes "a""b".
QString quoteIdentifier(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString widthConstraintName(const QString& column, int width) {
    // The width goes first so that parsing can split at the first underscore after the prefix even
    // when the column has underscores of its own: ("first_name", 30) gives "width_30_first_name".
    return QStringLiteral("width_%1_%2").arg(width).arg(column);
}

bool parseWidthConstraintName(const QString& name, QString* column, int* width) {
    if (!name.startsWith(QLatin1String("width_")))
        return false;
    // 6 is the length of "width_"; the first underscore after it ends the width.
    const qsizetype separator = name.indexOf(u'_', 6);
    bool ok = false;
    const int value = name.mid(6, separator - 6).toInt(&ok);
    // A name without a second underscore, or with a non-numeric width such as "width_x_a", is not
    // a width constraint.
    if (separator < 0 || !ok)
        return false;
    *column = name.mid(separator + 1);
    *width = value;
    return true;
}

} // namespace DialectTranslation
