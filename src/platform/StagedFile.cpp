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

namespace {
StagedFile::Identity identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

// A part is only ever a file of our own with no other name: writing into anything else would
// change a file outside the destination's directory, or someone else's.
bool ownPart(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}
} // namespace

bool StagedFile::openPart(const QString& partPath, std::optional<Identity> noted) {
    struct stat there {};
    if (::stat(m_destination.constData(), &there) == 0 && S_ISDIR(there.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    const QByteArray name = QFile::encodeName(partPath);
    const auto refuse = [this] {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
        errno = EEXIST;
        return fail();
    };
    struct stat found {};
    if (::lstat(name.constData(), &found) == 0) {
        // Looked at before it is opened: opening a pipe would wait for a writer.
        if (!ownPart(found))
            return refuse();
        m_fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat held {};
        // The lock keeps a second transfer of the same file out of it.
        if (m_fd < 0 || ::fstat(m_fd, &held) != 0 || !ownPart(held) ||
            identityOf(held) != identityOf(found) || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            return refuse();
        if (noted == identityOf(held)) {
            if (::lseek(m_fd, 0, SEEK_END) < 0)
                return refuse();
            m_staging = name;
            m_kept = true;
            return true;
        }
        // Ours, but not the part the record knows: it starts over as a new file. Removed while
        // held, so that no other transfer takes it in between.
        ::unlink(name.constData());
        ::close(std::exchange(m_fd, -1));
    } else if (errno != ENOENT) {
        return fail();
    }
    m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return errno == EEXIST ? refuse() : fail();
    // Another transfer that found the new part before it was locked may have replaced it.
    struct stat made {};
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(m_fd, &made) != 0 ||
        ::lstat(name.constData(), &found) != 0 || identityOf(made) != identityOf(found))
        return refuse();
    m_staging = name;
    m_kept = true;
    return true;
}

std::optional<StagedFile::Identity> StagedFile::identity() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return std::nullopt;
    return identityOf(st);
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
