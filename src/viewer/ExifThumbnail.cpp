#include "viewer/ExifThumbnail.h"

#include <optional>

namespace {

// Reads the TIFF structure inside an EXIF block, every offset checked against the block's end.
class TiffReader {
public:
    explicit TiffReader(QByteArrayView tiff) : m_data(tiff) {}

    bool readByteOrder() {
        if (m_data.size() < 8)
            return false;
        if (m_data.startsWith("II"))
            m_littleEndian = true;
        else if (m_data.startsWith("MM"))
            m_littleEndian = false;
        else
            return false;
        return u16(2) == 42;
    }

    std::optional<quint32> u16(qsizetype at) const {
        if (at < 0 || at + 2 > m_data.size())
            return std::nullopt;
        const auto b0 = quint8(m_data[at]), b1 = quint8(m_data[at + 1]);
        return m_littleEndian ? quint32(b0 | b1 << 8) : quint32(b0 << 8 | b1);
    }
    std::optional<quint32> u32(qsizetype at) const {
        const auto lo = u16(m_littleEndian ? at : at + 2);
        const auto hi = u16(m_littleEndian ? at + 2 : at);
        if (!lo || !hi)
            return std::nullopt;
        return *hi << 16 | *lo;
    }

    qsizetype size() const { return m_data.size(); }
    QByteArrayView data() const { return m_data; }

private:
    QByteArrayView m_data;
    bool m_littleEndian = true;
};

constexpr quint32 kTagJpegOffset = 0x0201;
constexpr quint32 kTagJpegLength = 0x0202;
constexpr qsizetype kEntrySize = 12;

QByteArray thumbnailFromTiff(QByteArrayView tiff) {
    TiffReader reader(tiff);
    if (!reader.readByteOrder())
        return {};
    const auto ifd0 = reader.u32(4);
    if (!ifd0)
        return {};
    const auto ifd0Count = reader.u16(*ifd0);
    if (!ifd0Count)
        return {};
    const auto ifd1 = reader.u32(qsizetype(*ifd0) + 2 + qsizetype(*ifd0Count) * kEntrySize);
    if (!ifd1 || *ifd1 == 0 || *ifd1 == *ifd0)
        return {};
    const auto ifd1Count = reader.u16(*ifd1);
    if (!ifd1Count)
        return {};
    std::optional<quint32> offset, length;
    for (quint32 e = 0; e < *ifd1Count; ++e) {
        const qsizetype entry = qsizetype(*ifd1) + 2 + qsizetype(e) * kEntrySize;
        const auto tag = reader.u16(entry);
        if (!tag)
            return {};
        if (*tag == kTagJpegOffset)
            offset = reader.u32(entry + 8);
        else if (*tag == kTagJpegLength)
            length = reader.u32(entry + 8);
    }
    if (!offset || !length || *length < 4 || qsizetype(*offset) + qsizetype(*length) > reader.size())
        return {};
    const QByteArrayView jpeg = reader.data().sliced(*offset, *length);
    if (quint8(jpeg[0]) != 0xFF || quint8(jpeg[1]) != 0xD8)
        return {};
    return jpeg.toByteArray();
}

} // namespace

QByteArray ExifThumbnail::extract(QByteArrayView head) {
    if (head.size() < 4 || quint8(head[0]) != 0xFF || quint8(head[1]) != 0xD8)
        return {};
    qsizetype p = 2;
    // Walk the segments before the picture data; the EXIF block is one of the first.
    while (p + 4 <= head.size()) {
        if (quint8(head[p]) != 0xFF)
            return {};
        const quint8 marker = quint8(head[p + 1]);
        if (marker == 0xFF) { // fill byte
            ++p;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9 ||
            (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
            return {}; // the frame or the picture data came first
        const qsizetype length = quint8(head[p + 2]) << 8 | quint8(head[p + 3]);
        if (length < 2 || p + 2 + length > head.size())
            return {};
        const QByteArrayView body = head.sliced(p + 4, length - 2);
        if (marker == 0xE1 && body.startsWith(QByteArrayView("Exif\0\0", 6)))
            return thumbnailFromTiff(body.sliced(6));
        p += 2 + length;
    }
    return {};
}
