/*
 * Reads a local directory with opendir and readdir in one pass, sorting each entry into
 * sub-directory, file or other; files are kept only when they match the pattern. The entry's own
 * type is used where the file system gives it, and links and unknown types are resolved with
 * fstatat relative to the open directory. Both lists are sorted with caseBlindLess after reading.
 * The directory's device and inode are recorded when fstat succeeds.
 */
#include "platform/LocalDirectory.h"

#include "platform/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace LocalDirectory {
namespace {
// Closes the DIR on every return from read.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

enum class Kind { Directory, File, Other };

// The kind of an entry as the lists see it: a link counts as what it points to, and a broken link,
// a device, a socket or a pipe as neither. Most file systems tell the kind in the entry itself;
// only links and the rest cost a stat.
Kind kindOf(int dirFd, const dirent* entry) {
    switch (entry->d_type) {
    case DT_DIR:
        return Kind::Directory;
    case DT_REG:
        return Kind::File;
    case DT_LNK:
    // DT_UNKNOWN comes from file systems that do not fill in the type.
    case DT_UNKNOWN:
        break;
    default:
        return Kind::Other;
    }
    struct stat facts {};
    // Flags 0 follow links, so a broken link fails here and counts as other.
    if (::fstatat(dirFd, entry->d_name, &facts, 0) != 0)
        return Kind::Other;
    if (S_ISDIR(facts.st_mode))
        return Kind::Directory;
    return S_ISREG(facts.st_mode) ? Kind::File : Kind::Other;
}
} // namespace

void requireReady(const QString& path) {
    const QFileInfo info(path);
    // Search permission is required as well, so a directory that is readable but not searchable
    // also raises 68.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        throw AppError(ErrorNumber::DeviceUnavailable);
}

QStringList subDirectories(const QString& path) {
    // The empty pattern matches no file, so only sub-directory names are kept.
    return read(path, FilePattern(QString())).subDirectories;
}

QStringList files(const QString& path, const FilePattern& pattern) {
    return read(path, pattern).files;
}

Contents read(const QString& path, const FilePattern& pattern) {
    Contents contents;
    // encodeName gives the path in the local file-name encoding.
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(path).constData()));
    if (!dir)
        return contents;
    const int fd = ::dirfd(dir.get());
    struct stat self {};
    if (::fstat(fd, &self) == 0)
        contents.identity = Contents::Identity{self.st_dev, self.st_ino};
    while (const dirent* entry = ::readdir(dir.get())) {
        // Skips "." and ".." as well as hidden names.
        if (entry->d_name[0] == '.')
            continue;
        switch (kindOf(fd, entry)) {
        case Kind::Directory:
            contents.subDirectories.append(QFile::decodeName(entry->d_name));
            break;
        case Kind::File: {
            QString name = QFile::decodeName(entry->d_name);
            if (pattern.matches(name))
                contents.files.append(std::move(name));
            break;
        }
        case Kind::Other:
            break;
        }
    }
    // readdir returns entries in no set order, so the lists are sorted here.
    std::sort(contents.subDirectories.begin(), contents.subDirectories.end(), caseBlindLess);
    std::sort(contents.files.begin(), contents.files.end(), caseBlindLess);
    return contents;
}

bool caseBlindLess(const QString& a, const QString& b) {
    const int caseBlind = QString::compare(a, b, Qt::CaseInsensitive);
    if (caseBlind != 0)
        return caseBlind < 0;
    // The case-sensitive tie-break keeps names equal but for case in a fixed order: "A" before
    // "a".
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace LocalDirectory
