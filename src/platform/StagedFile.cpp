#include "platform/StagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

StagedFile::StagedFile(const QString& destination) : m_destination(QFile::encodeName(destination)) {}

StagedFile::~StagedFile() {
    // An empty part is worth nothing to a later transfer.
    const bool keep = m_kept && size() > 0;
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !keep && !m_staging.isEmpty())
        ::unlink(m_staging.constData());
}

bool StagedFile::fail() {
    m_error = errno;
    return false;
}

QString StagedFile::errorString() const {
    return QString::fromLocal8Bit(std::strerror(m_error));
}

std::optional<mode_t> StagedFile::keptMode(const QString& destination) {
    struct stat st {};
    if (::lstat(QFile::encodeName(destination).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st.st_mode & 07777;
}

bool StagedFile::open() {
    struct stat there {};
    if (::stat(m_destination.constData(), &there) == 0 && S_ISDIR(there.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    // A short name, whatever the length of the destination's own.
    const QByteArray stem = QFile::encodeName(QFileInfo(QFile::decodeName(m_destination)).absolutePath() +
                                              QStringLiteral("/.corvala-"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            stem + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        // Created new (never through an existing link), with the permissions the umask allows.
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_staging = name;
            return true;
        }
        if (errno != EEXIST)
            return fail();
    }
    return fail();
}

bool StagedFile::openPart(const QString& partPath) {
    struct stat there {};
    if (::stat(m_destination.constData(), &there) == 0 && S_ISDIR(there.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    const QByteArray name = QFile::encodeName(partPath);
    // Never through a link; the lock keeps a second transfer of the same file out of it.
    m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return fail();
    struct stat part {};
    if (::fstat(m_fd, &part) != 0 || !S_ISREG(part.st_mode) || part.st_uid != ::geteuid() ||
        ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 || ::lseek(m_fd, 0, SEEK_END) < 0) {
        ::close(std::exchange(m_fd, -1));
        errno = EEXIST;
        return fail();
    }
    m_staging = name;
    m_kept = true;
    return true;
}

qint64 StagedFile::size() const {
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
}

bool StagedFile::discard() {
    return m_fd >= 0 && ::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0 ? true : fail();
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

bool StagedFile::commit(std::optional<mode_t> mode, bool durable) {
    if (mode && ::fchmod(m_fd, *mode) != 0)
        return fail();
    if (durable && ::fsync(m_fd) != 0)
        return fail();
    if (::close(std::exchange(m_fd, -1)) != 0)
        return fail();
    if (::rename(m_staging.constData(), m_destination.constData()) != 0)
        return fail();
    m_committed = true;
    return true;
}
