#include "viewer/ThumbnailCache.h"

#include "platform/Directories.h"
#include "platform/OptionValues.h"
#include "platform/StagedFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kSuffix = QStringLiteral(".thumb");

// Thumbnails are small: a file larger than this is no entry of ours and is never decoded.
constexpr qint64 kLargestEntry = 4 * 1024 * 1024;

// An entry is a file of ours with no other name: a link or a second name put there leads to a file
// elsewhere, which a lookup must neither read as a thumbnail nor mark as used.
bool isEntry(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() && st.st_size <= kLargestEntry;
}

QByteArray encoded(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A photo keeps well as JPEG at a tenth of PNG's size; transparency needs PNG.
    if (image.hasAlphaChannel())
        image.save(&buffer, "PNG");
    else
        image.save(&buffer, "JPEG", 85);
    return bytes;
}
} // namespace

ThumbnailCache::ThumbnailCache(QString directory, qint64 limitBytes)
    : m_directory(std::move(directory)), m_limit(qMax<qint64>(0, limitBytes)) {}

ThumbnailCache& ThumbnailCache::shared() {
    static ThumbnailCache cache(Directories::cacheDir() + QStringLiteral("/thumbnails"),
                                OptionValues::thumbnailCacheBytes());
    return cache;
}

QString ThumbnailCache::fileName(const Key& key) const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& part : {key.server, key.path, QString::number(key.size), key.modified}) {
        hash.addData(part.toUtf8());
        hash.addData(QByteArrayView("\n", 1));
    }
    return QString::fromLatin1(hash.result().toHex()) + kSuffix;
}

QImage ThumbnailCache::find(const Key& key) {
    if (!key.usable() || m_limit == 0)
        return {};
    const QString name = fileName(key);
    const QByteArray path = QFile::encodeName(m_directory + QLatin1Char('/') + name);
    // Looked at before it is opened, and opened without waiting: a pipe put there would wait for a
    // writer that never comes. Read-only and never through a link: a lookup changes nothing outside
    // the cache.
    struct stat found {};
    if (::lstat(path.constData(), &found) != 0 || !isEntry(found))
        return {};
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !isEntry(held) || held.st_dev != found.st_dev ||
        held.st_ino != found.st_ino)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    QByteArray bytes = file.read(kLargestEntry);
    file.close();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    std::lock_guard lock(m_mutex);
    loadIndex();
    // The time of use is the entry's own time of change, so that it outlives the run; set on the
    // file just read (its owner may, read-only), never through its name.
    const qint64 now = tick();
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(now / 1000), long(now % 1000) * 1'000'000}};
    ::futimens(fd, times);
    if (auto entry = m_entries.find(name); entry != m_entries.end())
        entry->usedMs = now;
    return image;
}

bool ThumbnailCache::store(const Key& key, const QImage& image) {
    if (!key.usable() || image.isNull() || m_limit == 0)
        return false;
    const QByteArray bytes = encoded(image);
    if (bytes.isEmpty() || bytes.size() > qMin(kLargestEntry, m_limit))
        return false;
    if (!QDir(m_directory).exists()) {
        if (!QDir().mkpath(m_directory))
            return false;
        QFile::setPermissions(m_directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString name = fileName(key);
    StagedFile staged(m_directory + QLatin1Char('/') + name);
    if (!staged.open() || !staged.write(bytes.constData(), bytes.size()) ||
        !staged.commit(mode_t(S_IRUSR | S_IWUSR), false))
        return false;
    std::lock_guard lock(m_mutex);
    loadIndex();
    Entry& entry = m_entries[name];
    m_total += bytes.size() - entry.bytes;
    entry = {bytes.size(), tick()};
    trim();
    return true;
}

qint64 ThumbnailCache::bytesUsed() {
    std::lock_guard lock(m_mutex);
    loadIndex();
    return m_total;
}

qint64 ThumbnailCache::tick() {
    // Two uses within one millisecond still keep their order.
    m_lastUse = qMax(QDateTime::currentMSecsSinceEpoch(), m_lastUse + 1);
    return m_lastUse;
}

void ThumbnailCache::loadIndex() {
    if (m_indexed)
        return;
    m_indexed = true;
    const QFileInfoList files =
        QDir(m_directory).entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& info : files) {
        const qint64 used = info.lastModified().toMSecsSinceEpoch();
        m_entries.insert(info.fileName(), {info.size(), used});
        m_total += info.size();
        // Uses from now on come after every use the files record.
        m_lastUse = qMax(m_lastUse, used);
    }
}

void ThumbnailCache::trim() {
    if (m_total <= m_limit)
        return;
    QList<QPair<qint64, QString>> byUse;
    byUse.reserve(m_entries.size());
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry)
        byUse.append({entry->usedMs, entry.key()});
    std::sort(byUse.begin(), byUse.end());
    for (const auto& [used, name] : std::as_const(byUse)) {
        if (m_total <= m_limit)
            break;
        QFile::remove(m_directory + QLatin1Char('/') + name);
        m_total -= m_entries.take(name).bytes;
    }
}
