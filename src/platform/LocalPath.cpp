/*
 * Builds and splits local paths as plain strings, joined only with "/".
 */
#include "platform/LocalPath.h"

#include <QDir>

namespace LocalPath {

QString normalised(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString join(const QString& dir, const QString& name) {
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

QString parent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Both "/a" (slash at 0) and a path with no slash give the root.
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString name(const QString& path) {
    if (path == QLatin1String("/"))
        return path;
    // With no slash, lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace LocalPath
