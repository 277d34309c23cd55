#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <mutex>

// Thumbnails of remote files kept on disk between runs, so that a directory seen before fills at
// once. An entry is found by its key: the server, the file's path, its size and its time of change
// as the listing gives them, so a changed file never shows an old thumbnail. The cache is bounded:
// after a store takes it past its limit, the entries used longest ago are dropped first. It is
// private to the user (directory 0700, files 0600). Safe to use from several threads.
class ThumbnailCache {
public:
    struct Key {
        QString server; // "user@host:port" with the scheme the address names
        QString path;   // absolute on the server
        qint64 size = -1;
        QString modified;

        // A key without size or time of change could not tell a changed file: nothing is cached.
        bool usable() const { return size >= 0 && !modified.isEmpty() && !path.isEmpty(); }
    };

    // Entries in `directory` (made when missing), at most `limitBytes` of them; 0 keeps nothing.
    ThumbnailCache(QString directory, qint64 limitBytes);

    // "thumbnails" in the user's cache directory, bounded by the setting ThumbnailCacheMB.
    static ThumbnailCache& shared();

    // The stored thumbnail, or a null image; a found entry counts as used now.
    QImage find(const Key& key);
    // Keeps the thumbnail (false when it could not be written); then drops the oldest entries
    // beyond the limit.
    bool store(const Key& key, const QImage& image);

    QString directory() const { return m_directory; }
    qint64 limit() const { return m_limit; }
    // The bytes the entries take now.
    qint64 bytesUsed();

private:
    struct Entry {
        qint64 bytes = 0;
        qint64 usedMs = 0; // since the epoch
    };
    QString fileName(const Key& key) const;
    void loadIndex();
    void trim();
    qint64 tick();

    QString m_directory;
    qint64 m_limit;
    std::mutex m_mutex;
    bool m_indexed = false;
    QHash<QString, Entry> m_entries; // by file name
    qint64 m_total = 0;
    qint64 m_lastUse = 0;
};
