/*
 * Carries out local file operations on system paths and turns each refusal into an AppError
 * number. Each public operation checks the source and the destination with stat or lstat before it
 * acts, so that a refused call changes nothing. Copies and writes go through a StagedFile, which
 * is opened, filled and then committed over the destination with the permissions to keep. Renames
 * use the no-replace rename where the file system has it. Deletes pass requireDeletable first, and
 * discards send an entry to the desktop trash where its directory's volume has one.
 */
#include "platform/LocalFiles.h"

#include "platform/AppError.h"
#include "platform/DesktopTrash.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFiles {
namespace {

// System calls take the path in the local 8-bit file name encoding, not as QString text.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// lstat judges a link itself, while statOf below follows it; an empty path fails at once without a
// system call.
bool lstatOf(const QString& path, struct stat& st) {
    return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0;
}

bool statOf(const QString& path, struct stat& st) {
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0;
}

// The error the runtime raised for what the system reported.
AppError systemError(int error) {
    // Several system numbers share one runtime number, so EACCES and EROFS both give
    // PermissionDenied; any number not listed gives PathFileAccess.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return AppError(ErrorNumber::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return AppError(ErrorNumber::PermissionDenied);
    case EEXIST:
    case ENOTEMPTY:
        return AppError(ErrorNumber::FileAlreadyExists);
    case ENOSPC:
    case EDQUOT:
        return AppError(ErrorNumber::DiskFull);
    case EXDEV:
        return AppError(ErrorNumber::DifferentDrive);
    default:
        return AppError(ErrorNumber::PathFileAccess);
    }
}

// A relative path is resolved against the current directory, so "a.txt" gives the working
// directory itself.
QString parentOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

void requireParentDirectory(const QString& path) {
    struct stat st {};
    // stat follows links, so a link to a directory is accepted as the parent.
    if (!statOf(parentOf(path), st) || !S_ISDIR(st.st_mode))
        throw AppError(ErrorNumber::PathNotFound);
}

bool readOnly(const struct stat& st, const QString& path) {
    // Either test is enough: mode 0444 counts as read-only for any user, and a file with write
    // bits that this process still may not write counts too.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native(path).constData(), W_OK) != 0;
}

// A source must be a file that is there.
struct stat requireSourceFile(const QString& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file is accepted as the source and its target's
    // bytes are read.
    if (!statOf(path, st) || !S_ISREG(st.st_mode))
        throw AppError(ErrorNumber::FileNotFound);
    return st;
}

// What may stand at a destination that is about to be replaced: nothing, a link, or a file that may
// be written. Returns the permissions of a file found there.
std::optional<mode_t> requireReplaceable(const QString& path) {
    // The parent is checked first, so a missing directory reports PathNotFound even when more
    // would be wrong.
    requireParentDirectory(path);
    struct stat st {};
    if (!lstatOf(path, st))
        return std::nullopt;
    if (S_ISDIR(st.st_mode))
        throw AppError(ErrorNumber::PathFileAccess);
    if (S_ISLNK(st.st_mode)) {
        // The link itself is replaced, never written through; a link to a directory stays.
        struct stat target {};
        // A dangling link fails stat and is therefore replaceable like any other link.
        if (statOf(path, target) && S_ISDIR(target.st_mode))
            throw AppError(ErrorNumber::PathFileAccess);
    } else if (readOnly(st, path)) {
        throw AppError(ErrorNumber::PermissionDenied);
    }
    return StagedFile::keptMode(path);
}

void refuseOntoItself(const QString& from, const QString& to) {
    // sameFile also catches two hard links to one file, which equal paths would miss.
    if (sameFile(from, to))
        throw AppError(ErrorNumber::PathFileAccess);
}

// A written file that takes the destination's place, made durable first.
void place(StagedFile& output, std::optional<mode_t> mode) {
    if (output.commit(mode, true))
        return;
    const int error = output.error();
    // These numbers mean something stands in the destination's way, such as a directory, so they
    // give 75 rather than "File already exists".
    throw error == EISDIR || error == ENOTEMPTY || error == EEXIST ? AppError(ErrorNumber::PathFileAccess)
                                                                   : systemError(error);
}

void open(StagedFile& output) {
    if (!output.open())
        throw output.error() == EEXIST || output.error() == EISDIR ? AppError(ErrorNumber::PathFileAccess)
                                                                   : systemError(output.error());
}

void copyBytes(int from, StagedFile& to) {
    // The 64 KiB buffer is reused on each round; a read that a signal interrupts is retried, and a
    // read of 0 bytes is the end of the file.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw AppError(ErrorNumber::DeviceIoError);
        if (got == 0)
            return;
        if (!to.write(buffer, got))
            throw systemError(to.error());
    }
}

// Owns a read-only descriptor for its lifetime; copies are deleted, so the descriptor is closed
// exactly once.
class OpenFile {
public:
    explicit OpenFile(const QString& path) : m_fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC)) {
        if (m_fd < 0)
            throw errno == ENOENT ? AppError(ErrorNumber::FileNotFound) : systemError(errno);
    }
    ~OpenFile() { ::close(m_fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool directoryExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool isReadOnly(const QString& path) {
    struct stat st {};
    // Only a regular file can be read-only here; a directory or a missing path gives false.
    return statOf(path, st) && S_ISREG(st.st_mode) && readOnly(st, path);
}

QString canonicalForm(const QString& path) {
    // Traced with /data as a link to /mnt/data: for /data/new/x.txt, /data/new is missing, /data
    // resolves to /mnt/data, and the result is /mnt/data/new/x.txt.
    const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = info.absolutePath();
    // Only the root is its own parent, which ends the recursion.
    if (parent == info.absoluteFilePath())
        return parent;
    return QDir::cleanPath(canonicalForm(parent) + QLatin1Char('/') + info.fileName());
}

bool sameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (canonicalForm(a) == canonicalForm(b))
        return true;
    struct stat sa {
    }, sb{};
    // This branch runs only when both paths exist; it is what finds one file under two hard links.
    return statOf(a, sa) && statOf(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameDirectory(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && canonicalForm(a) == canonicalForm(b);
}

void renameEntry(const QString& from, const QString& to) {
    struct stat st {};
    // lstat lets a link be renamed as itself.
    if (!lstatOf(from, st))
        throw AppError(ErrorNumber::FileNotFound);
    // Any entry at the target blocks, including a dangling link.
    if (lstatOf(to, st))
        throw AppError(ErrorNumber::FileAlreadyExists);
    requireParentDirectory(to);
    const QByteArray source = native(from), target = native(to);
    // RENAME_NOREPLACE makes the existence check and the rename one step, so a target that appears
    // in between is never overwritten.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    if (error == EINVAL && !lstatOf(to, st)) {
        // A file system without the no-replace rename: the check above has to do.
        if (::rename(source.constData(), target.constData()) == 0)
            return;
        error = errno;
    }
    // An EINVAL that remains, as when a directory would go inside itself, gives 75.
    throw error == EINVAL ? AppError(ErrorNumber::PathFileAccess) : systemError(error);
}

namespace {

// The checks of a delete: a file or a link that is there, a read-only file never.
void requireDeletable(const QString& path) {
    struct stat st {};
    // A directory is no file to delete, so it reports FileNotFound; a link to a directory passes,
    // because lstat sees the link.
    if (!lstatOf(path, st) || S_ISDIR(st.st_mode))
        throw AppError(ErrorNumber::FileNotFound);
    // A link is deletable even when its target is read-only.
    if (!S_ISLNK(st.st_mode) && readOnly(st, path))
        throw AppError(ErrorNumber::PermissionDenied);
}

// Lists only the directory's own files, not subdirectories. An AppError from one file is counted
// and the walk goes on; any other exception ends it.
template <typename Delete> int eachFileIn(const QString& directory, Delete remove) {
    int stayed = 0;
    const QFileInfoList files =
        QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        try {
            remove(file.filePath());
        } catch (const AppError&) {
            ++stayed;
        }
    }
    return stayed;
}

} // namespace

void deleteFile(const QString& path) {
    requireDeletable(path);
    // An entry that vanishes between the check and the unlink still reports FileNotFound.
    if (::unlink(native(path).constData()) != 0)
        throw errno == ENOENT ? AppError(ErrorNumber::FileNotFound) : systemError(errno);
}

int deleteFilesIn(const QString& directory) {
    return eachFileIn(directory, deleteFile);
}

bool hasTrash(const QString& directory) {
    return DesktopTrash::availableIn(directory);
}

void discardFile(const QString& path) {
    requireDeletable(path);
    // A link that leads nowhere holds nothing to get back, and the trash does not take it.
    const QFileInfo entry(path);
    // The trash is looked up for the entry's own directory, so each file goes by its own volume.
    if (!hasTrash(parentOf(path)) || (entry.isSymLink() && !entry.exists())) {
        deleteFile(path);
        return;
    }
    if (!DesktopTrash::moveInto(path))
        throw AppError(ErrorNumber::PermissionDenied,
                       QStringLiteral("The file could not be moved to the trash; it was not deleted."));
}

int discardFilesIn(const QString& directory) {
    // Every file asks its own volume: a link's target is never followed, the link itself goes.
    return eachFileIn(directory, discardFile);
}

QString permanentDeletionNote(const QString& directory) {
    return hasTrash(directory)
               ? QString()
               : QStringLiteral("There is no trash on this volume: the deletion is permanent.");
}

void copyFile(const QString& from, const QString& to) {
    // The order matters: the source is checked, then any copy onto itself is refused, then the
    // destination is checked, all before anything is opened or created.
    const struct stat source = requireSourceFile(from);
    refuseOntoItself(from, to);
    requireReplaceable(to);
    OpenFile input(from);
    StagedFile output(to);
    open(output);
    copyBytes(input.fd(), output);
    // 07777 keeps the permission bits and the setuid, setgid and sticky bits, not the file type;
    // mode 0100644 gives 0644. The source's mode is used, not the kept mode of the destination.
    place(output, source.st_mode & 07777);
}

void moveFile(const QString& from, const QString& to) {
    struct stat st {};
    // lstat lets a link move as itself when the rename succeeds.
    if (!lstatOf(from, st) || S_ISDIR(st.st_mode))
        throw AppError(ErrorNumber::FileNotFound);
    refuseOntoItself(from, to);
    requireReplaceable(to);
    // Within one file system, rename replaces an existing destination in one step.
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return;
    if (errno != EXDEV)
        throw systemError(errno);
    // Across file systems copyFile follows a link, so a moved link arrives as a copy of its
    // target's file.
    copyFile(from, to);
    deleteFile(from);
}

void writeFile(const QString& path, const std::function<bool(QIODevice&)>& write) {
    // The mode of a file already at `path` is carried over to the new file.
    const std::optional<mode_t> kept = requireReplaceable(path);
    StagedFile output(path);
    open(output);
    QFile device;
    // QFile only borrows the staged descriptor (DontCloseHandle); the StagedFile keeps it, and
    // commits it in place below.
    if (!device.open(output.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw AppError(ErrorNumber::PathFileAccess);
    // The flush pushes QFile's buffered bytes into the descriptor before the commit; a false from
    // `write` aborts before the destination is touched.
    if (!write(device) || !device.flush())
        throw AppError(ErrorNumber::PathFileAccess);
    device.close();
    place(output, kept);
}

void createDirectory(const QString& path) {
    struct stat st {};
    // Any existing entry blocks, including a dangling link.
    if (lstatOf(path, st))
        throw AppError(ErrorNumber::PathFileAccess);
    requireParentDirectory(path);
    // mkdir takes 0777 minus the process umask. Every failure other than a missing path gives 75,
    // including a permission refusal.
    if (::mkdir(native(path).constData(), 0777) != 0)
        throw errno == ENOENT || errno == ENOTDIR ? AppError(ErrorNumber::PathNotFound)
                                                  : AppError(ErrorNumber::PathFileAccess);
}

void removeDirectory(const QString& path) {
    struct stat st {};
    // lstat means a link to a directory is not removed through; it reports PathNotFound.
    if (!lstatOf(path, st) || !S_ISDIR(st.st_mode))
        throw AppError(ErrorNumber::PathNotFound);
    // The working directory is in use and stays, as on the platforms that lock it: removed, it
    // would leave the program's "current directory of the drive" pointing nowhere.
    if (sameDirectory(path, QDir::currentPath()))
        throw AppError(ErrorNumber::PathFileAccess);
    if (::rmdir(native(path).constData()) != 0)
        throw errno == ENOENT ? AppError(ErrorNumber::PathNotFound) : AppError(ErrorNumber::PathFileAccess);
}

} // namespace LocalFiles
