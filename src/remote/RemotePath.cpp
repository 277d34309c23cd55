/*
 * String rules for server paths; nothing here talks to the server.
 */
#include "remote/RemotePath.h"

#include <QStringList>
#include <algorithm>

namespace RemotePath {

QString join(const QString& dir, const QString& name) {
    if (dir.isEmpty())
        return name;
    if (dir.endsWith(QLatin1Char('/')))
        return name.startsWith(QLatin1Char('/')) ? dir + name.mid(1) : dir + name;
    return name.startsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

QString parent(const QString& dir) {
    QString path = dir;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "photos/2001" without a trailing "/" also gives "photos/"; "/" is chopped to "" and so gives
    // "", not "/".
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString resolve(const QString& base, const QString& path) {
    QStringList segments;
    const auto walk = [&segments](const QString& text) {
        for (const QString& segment : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (segment == QLatin1String("."))
                continue;
            if (segment == QLatin1String("..")) {
                if (!segments.isEmpty())
                    segments.removeLast();
                continue;
            }
            segments.append(segment);
        }
    };
    // An absolute path ignores base. resolve("/www/pics", "../docs/./a/") gives "/www/docs/a";
    // resolve("/", "..") gives "/", since ".." on no segments is dropped.
    if (!path.startsWith(QLatin1Char('/')))
        walk(base);
    walk(path);
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

bool holdsControlCharacter(QStringView text) {
    // Tab (0x09) counts too, as does every byte below 0x20.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace RemotePath
