/*
 * Compiles a ";"-separated wildcard pattern once into plain endings and case-blind anchored
 * regular expressions, then tests a name against each in turn.
 */
#include "platform/FilePattern.h"

namespace {
// Only "*" and "?" are wildcards; every other character stands for itself.
QString expressionFor(const QString& wildcard) {
    QString expression;
    // Example: "a?.t*" becomes "a.\.t.*", with the "." escaped.
    for (const QChar c : wildcard) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return expression;
}
} // namespace

FilePattern::FilePattern(const QString& pattern) : m_text(pattern) {
    // Empty parts are skipped, so an empty pattern has neither endings nor expressions and matches
    // nothing.
    const QStringList wildcards = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : wildcards) {
        const QString wildcard = part.trimmed();
        if (wildcard.isEmpty())
            continue;
        const QString ending = wildcard.mid(1);
        // Example: "*.jpg" keeps the ending ".jpg". "*" alone keeps the empty ending, which every
        // name ends with. "*.*" ends with ".*" and goes on to become an expression.
        if (wildcard.startsWith(QLatin1Char('*')) && !ending.contains(QLatin1Char('*')) &&
            !ending.contains(QLatin1Char('?')) && !wildcard.endsWith(QLatin1String(".*"))) {
            m_endings.append(ending);
            continue;
        }
        QString expression = expressionFor(wildcard);
        // A trailing ".*" also allows the name without it: "readme.*" becomes
        // "(?:readme\..*|readme)", and "*.*" gets the alternative ".*", so it matches names
        // without a dot.
        if (wildcard.endsWith(QLatin1String(".*")))
            expression = QStringLiteral("(?:%1|%2)").arg(expression, expressionFor(wildcard.chopped(2)));
        // Anchoring makes the expression cover the whole name; with dot matching everything, "*"
        // and "?" also match line breaks in a name.
        m_expressions.append(QRegularExpression(QRegularExpression::anchoredPattern(expression),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption));
    }
}

bool FilePattern::matches(const QString& name) const {
    // Endings are tried first, as the cheaper test.
    for (const QString& ending : m_endings) {
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return true;
    }
    for (const QRegularExpression& expression : m_expressions) {
        if (expression.match(name).hasMatch())
            return true;
    }
    return false;
}
