/*
 * Spools entries to a temporary file through QDataStream and reads them back by reopening that
 * same file by name. append and forEach share the file, the count and the last entry, and forEach
 * reads exactly as many entries as append wrote.
 */
#include "catalog/SpooledEntries.h"

#include "platform/AppError.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {
// Each entry as its length in UTF-16 units, then the units: a name may hold any character, line
// ends included.
constexpr QDataStream::Version Format = QDataStream::Qt_6_0;
} // namespace

SpooledEntries::SpooledEntries() = default;
SpooledEntries::~SpooledEntries() = default;
SpooledEntries::SpooledEntries(SpooledEntries&&) noexcept = default;
SpooledEntries& SpooledEntries::operator=(SpooledEntries&&) noexcept = default;

void SpooledEntries::append(const QString& entry) {
    if (!m_file) {
        // The file is made only at the first append, so a list that never gets an entry never
        // touches the disk.
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/corvala-entries"));
        if (!file->open())
            throw AppError(ErrorNumber::DiskFull);
        m_file = std::move(file);
    }
    QDataStream out(m_file.get());
    out.setVersion(Format);
    out << entry;
    if (out.status() != QDataStream::Ok)
        throw AppError(ErrorNumber::DiskFull);
    ++m_size;
    m_last = entry;
}

void SpooledEntries::forEach(const std::function<void(const QString& entry)>& each) const {
    if (!m_file)
        return;
    // Buffered writes must reach the file before a second handle reads it, or the entries written
    // last would be missing from the read.
    if (!m_file->flush())
        throw AppError(ErrorNumber::DeviceIoError);
    QFile spool(m_file->fileName());
    if (!spool.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::DeviceIoError);
    QDataStream in(&spool);
    in.setVersion(Format);
    QString entry;
    // The loop reads m_size entries rather than reading to the end of the file, so the count
    // decides how many calls `each` gets.
    for (qsizetype i = 0; i < m_size; ++i) {
        in >> entry;
        if (in.status() != QDataStream::Ok)
            throw AppError(ErrorNumber::DeviceIoError);
        each(entry);
    }
}
