#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// How one remote photo becomes a tile, as plain steps: which ranged reads to ask the server for and
// what the bytes give. A JPEG's start is read first, enough for the preview a camera stores in its
// EXIF block; the whole file only when it has none. Other formats are read whole up to WholeLimit;
// a larger file gets a tile that names its kind.
class ThumbnailPlan {
public:
    // The first read of a JPEG; the EXIF block nearly always lies within it. When it does not, the
    // rest of the largest block a file may start with follows.
    static constexpr qint64 HeadBytes = 64 * 1024;
    static constexpr qint64 WholeLimit = 32 * 1024 * 1024;

    struct Read {
        qint64 offset = 0;
        qint64 length = 0;
    };

    // `size` as the listing gives it, -1 when unknown.
    ThumbnailPlan(const QString& name, qint64 size);

    // The next read, or nothing when the bytes at hand decide the tile.
    std::optional<Read> next() const;
    // The bytes of the read that next() asked for.
    void received(const QByteArray& bytes);

    // Once next() asks for nothing: true when the file is too large to be read whole for its tile,
    // which then shows kindText().
    bool tooLarge() const { return m_stage == Stage::TooLarge; }
    QString kindText() const;
    // The tile's picture from the bytes at hand, upright and fitted within `area`; null when they
    // hold no picture. Safe to call from any thread on a copy of the plan.
    QImage decode(QSize area) const;

private:
    enum class Stage { Head, MoreHead, Whole, Decode, TooLarge };

    QString m_name;
    qint64 m_size;
    bool m_jpeg;
    Stage m_stage;
    QByteArray m_bytes;
    bool m_whole = false; // m_bytes are the whole file
};
