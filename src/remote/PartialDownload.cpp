/*
 * Keeps a broken download's part and its record beside the target, both named after a hash of the
 * target's file name, and lets a later download reuse the part only when both files are fresh
 * regular files of this user and the record names this source with complete facts and a part
 * identity. The constructor fixes the two paths. read parses what record writes, and recorded and
 * recordedPart each call read anew, so each sees the files as they are at that moment. forget
 * drops only the record. removeStale clears old parts and records of a whole directory.
 */
#include "remote/PartialDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kPartSuffix(".part");
const QLatin1String kRecordSuffix(".part-record");
// At most 16 KiB of a record is read; lines beyond it are lost, which fails the four-line check.
constexpr qint64 kRecordLimit = 16 * 1024;

// A regular file of this user, last written within the kept days.
bool fresh(const QString& path) {
    // lstat does not follow a link, so a symlink named like a part fails S_ISREG and is never
    // taken as fresh.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
        return false;
    // kKeptDays 7 gives 604800 seconds: a file last written 604799 seconds ago is fresh, one
    // written 604800 seconds ago is not.
    return ::time(nullptr) - st.st_mtime < qint64(PartialDownload::kKeptDays) * 24 * 3600;
}

} // namespace

PartialDownload::PartialDownload(const QString& target, const QString& source) : m_source(source) {
    const QFileInfo info(target);
    // A short name, whatever the length of the target's own.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(info.fileName()), QCryptographicHash::Sha256);
    // The first 8 hash bytes as 16 hex digits give ".corvala-<16 hex>", so the same target name in
    // the same directory always maps to the same pair of paths.
    const QString stem =
        info.absolutePath() + QStringLiteral("/.corvala-") + QString::fromLatin1(hash.left(8).toHex());
    m_part = stem + kPartSuffix;
    m_record = stem + kRecordSuffix;
}

std::optional<PartialDownload::Record> PartialDownload::read() const {
    if (!fresh(m_part) || !fresh(m_record))
        return std::nullopt;
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.read(kRecordLimit)).split(u'\n');
    // The record has four lines in a fixed order: source, size, modified, part; the source line
    // must equal "source " plus this source exactly.
    if (lines.size() < 4 || lines[0] != QStringLiteral("source ") + m_source)
        return std::nullopt;
    Record record;
    // A missing or malformed size or modified line leaves that fact unknown, which known() below
    // rejects.
    if (lines[1].startsWith(QLatin1String("size ")))
        record.facts.size = RemoteFacts::sizeFromReply(lines[1].mid(5));
    if (lines[2].startsWith(QLatin1String("modified ")))
        record.facts.modified = RemoteFacts::timeFromReply(lines[2].mid(9));
    const QStringList part = lines[3].split(u' ');
    bool device = false, inode = false;
    // "part 2049 131074" gives device 2049 and inode 131074; any other shape leaves both flags
    // false and the record is refused.
    if (part.size() == 3 && part[0] == QLatin1String("part")) {
        record.part.device = dev_t(part[1].toULongLong(&device));
        record.part.inode = ino_t(part[2].toULongLong(&inode));
    }
    if (!record.facts.known() || !device || !inode)
        return std::nullopt;
    return record;
}

std::optional<RemoteFacts> PartialDownload::recorded() const {
    const auto record = read();
    return record ? std::optional(record->facts) : std::nullopt;
}

std::optional<StagedFile::Identity> PartialDownload::recordedPart() const {
    const auto record = read();
    return record ? std::optional(record->part) : std::nullopt;
}

// Without a part identity nothing is written. The facts are written as given; read refuses them
// later if they are not known.
bool PartialDownload::record(const RemoteFacts& facts, std::optional<StagedFile::Identity> part) const {
    if (!part)
        return false;
    const QByteArray text = (QStringLiteral("source %1\nsize %2\nmodified %3\npart %4 %5\n")
                                 .arg(m_source)
                                 .arg(facts.size)
                                 .arg(facts.modified)
                                 .arg(quint64(part->device))
                                 .arg(quint64(part->inode)))
                                .toUtf8();
    StagedFile file(m_record);
    return file.open() && file.write(text.constData(), text.size()) && file.commit(0600, false);
}

// Only the record goes; without it read fails, so the next download starts over and does not
// continue the part.
void PartialDownload::forget() const {
    QFile::remove(m_record);
}

void PartialDownload::removeStale(const QString& dir) {
    const QStringList names = QDir(dir).entryList(
        {QStringLiteral(".corvala-*") + kPartSuffix, QStringLiteral(".corvala-*") + kRecordSuffix},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = dir + QLatin1Char('/') + name;
        struct stat st {};
        // fresh is also false for a foreign file or a non-regular one, so this second check keeps
        // removal to old regular files of this user.
        if (!fresh(path) && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            QFile::remove(path);
    }
}
