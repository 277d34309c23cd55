#include "platform/LocalDirectory.h"

#include "platform/AppError.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace LocalDirectory {
namespace {
QStringList sortedEntries(const QString& path, QDir::Filters kind) {
    QStringList names = QDir(path).entryList(kind | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.removeIf([](const QString& name) { return name.startsWith(QLatin1Char('.')); });
    std::sort(names.begin(), names.end(), caseBlindLess);
    return names;
}
} // namespace

void requireReady(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        throw AppError(ErrorNumber::DeviceUnavailable);
}

QStringList subDirectories(const QString& path) {
    return sortedEntries(path, QDir::Dirs);
}

QStringList files(const QString& path, const FilePattern& pattern) {
    QStringList names = sortedEntries(path, QDir::Files);
    names.removeIf([&](const QString& name) { return !pattern.matches(name); });
    return names;
}

bool caseBlindLess(const QString& a, const QString& b) {
    const int caseBlind = QString::compare(a, b, Qt::CaseInsensitive);
    if (caseBlind != 0)
        return caseBlind < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace LocalDirectory
