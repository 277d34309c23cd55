#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

// A file list's pattern: wildcards ("*" any run of characters, "?" one character) separated by ";",
// matched against whole names without regard to case. As on the platform the program was first
// written for, "*.*" matches every name and a pattern ending in ".*" also matches the name without
// any extension ("readme.*" matches readme). An empty pattern matches nothing.
class FilePattern {
public:
    explicit FilePattern(const QString& pattern = QStringLiteral("*.*"));

    const QString& text() const { return m_text; }
    bool matches(const QString& name) const;

private:
    QString m_text;
    QList<QRegularExpression> m_expressions;
    // Wildcards of the common form "*.jpg" (a "*" then plain characters) are matched as endings,
    // which is many times faster than an expression: a search tries every file of a whole tree.
    QStringList m_endings;
};
