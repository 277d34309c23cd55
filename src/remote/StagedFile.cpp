/*
 * Writes a download to a hidden staging file beside its target and renames it over the target on
 * commit. Without a commit, the destructor unlinks the staging file. Calls go open, then write as
 * often as needed, then commit; any failure keeps strerror's text as the error string.
 */
#include "remote/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

StagedFile::StagedFile(QString target) : m_target(std::move(target)) {
    // A link is followed: the file it names is the one replaced, as when writing through it.
    const QFileInfo info(m_target);
    // A dangling link keeps its own path, so the rename replaces the link itself.
    if (info.isSymLink() && info.exists())
        m_target = info.canonicalFilePath();
}

StagedFile::~StagedFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_staging.isEmpty())
        ::unlink(QFile::encodeName(m_staging).constData());
}

bool StagedFile::fail() {
    m_error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool StagedFile::open() {
    const QFileInfo target(m_target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The staging file sits in the target's directory so the rename stays on one file system:
        // for report.pdf a name such as ".report.pdf.0a1b2c3d.part".
        const QString name = target.dir().filePath(
            QLatin1Char('.') + target.fileName() +
            QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // The mode asked is trimmed by the umask, as for any new file.
        m_fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_staging = name;
            // A replaced file keeps its permissions.
            struct stat existing {};
            if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
                ::fchmod(m_fd, existing.st_mode & 07777);
            return true;
        }
        // O_EXCL turns a name collision into EEXIST, which tries a fresh random name. Any other
        // error, or sixteen collisions, ends the attempt.
        if (errno != EEXIST)
            return fail();
    }
    return fail();
}

bool StagedFile::write(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        data += written;
        size -= written;
    }
    return true;
}

bool StagedFile::commit() {
    // Taken out before the close, so the destructor never closes it twice. After a failed close or
    // rename nothing is committed, and the destructor unlinks the staging file.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail();
    if (::rename(QFile::encodeName(m_staging).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail();
    m_committed = true;
    return true;
}
