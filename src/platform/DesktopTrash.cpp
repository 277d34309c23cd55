#include "platform/DesktopTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace DesktopTrash {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The path's nearest existing ancestor (the path itself when it exists); empty when none.
QString nearestExisting(QString path) {
    while (!path.isEmpty()) {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return path;
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    return {};
}

bool deviceOf(const QString& path, dev_t& device) {
    struct stat st {};
    if (path.isEmpty() || ::stat(native(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}

bool isWritableDirectory(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native(path).constData(), W_OK | X_OK) == 0;
}

// A trash at the top of the volume: the administrator's sticky ".Trash" (never a link) with the
// user's directory in it, else the user's own ".Trash-<uid>".
bool volumeTrash(const QString& top) {
    const QString uid = QString::number(::getuid());
    const QString shared = QDir(top).filePath(QStringLiteral(".Trash"));
    struct stat st {};
    if (::lstat(native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString mine = QDir(shared).filePath(uid);
        if (isWritableDirectory(mine) || (!QFileInfo::exists(mine) && isWritableDirectory(shared)))
            return true;
    }
    const QString own = QDir(top).filePath(QStringLiteral(".Trash-") + uid);
    return isWritableDirectory(own) || (!QFileInfo::exists(own) && isWritableDirectory(top));
}

} // namespace

namespace {

QString directoryOf(const QString& path) {
    return QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
}

bool onVolumeTrash(const QString& directory) {
    const QStorageInfo volume(directory);
    return volume.isValid() && volume != QStorageInfo(QDir::home()) && volumeTrash(volume.rootPath());
}

// The home trash when it can take the entries of `directory`: on their device, and there or makeable.
QString homeTrashFor(const QString& directory) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    const QString trash = QDir(data).filePath(QStringLiteral("Trash"));
    const QString existing = nearestExisting(trash);
    dev_t entries = 0, home = 0;
    if (!isWritableDirectory(existing) || !deviceOf(existing, home) || !deviceOf(directory, entries))
        return {};
    return home == entries ? trash : QString();
}

} // namespace

bool availableIn(const QString& path) {
    const QString directory = QFileInfo(path).absoluteFilePath();
    return QFileInfo(directory).isDir() && (onVolumeTrash(directory) || !homeTrashFor(directory).isEmpty());
}

bool moveInto(const QString& path) {
    const QString directory = directoryOf(path);
    if (!onVolumeTrash(directory)) {
        // Qt makes the home trash but not the data directory above it.
        const QString home = homeTrashFor(directory);
        if (home.isEmpty() || !QDir().mkpath(home))
            return false;
    }
    return QFile::moveToTrash(path);
}

} // namespace DesktopTrash
