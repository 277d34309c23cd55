#pragma once

#include <QString>
#include <functional>
#include <memory>

class QTemporaryFile;

// A list of found entries kept in a temporary file of its own instead of in memory: what a catalogue
// run reports costs the run its count and its last entry, however big the server. The file is
// private to the user and goes away with the list.
class SpooledEntries {
public:
    SpooledEntries();
    ~SpooledEntries();
    SpooledEntries(SpooledEntries&&) noexcept;
    SpooledEntries& operator=(SpooledEntries&&) noexcept;

    // Raises DiskFull when the entry cannot be written.
    void append(const QString& entry);
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // The entry appended last; empty for an empty list.
    const QString& last() const { return m_last; }
    // Calls `each` with every entry, in the order appended. Raises DeviceIoError when the file
    // cannot be read back.
    void forEach(const std::function<void(const QString& entry)>& each) const;

private:
    std::unique_ptr<QTemporaryFile> m_file; // made at the first append
    qsizetype m_size = 0;
    QString m_last;
};
