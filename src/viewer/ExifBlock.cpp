/*
 * Reads the TIFF structure of an EXIF block with every read bounds-checked, and finds that block
 * among a JPEG's leading segments. readByteOrder sets the byte order that u16, u32 and shortTag
 * then use, and until it runs they read little-endian. A read past the end yields nothing instead
 * of a value. inJpeg returns the EXIF body as a view into `head`, marked whole or cut short.
 */
#include "viewer/ExifBlock.h"

#include <algorithm>

namespace ExifBlock {

bool TiffReader::readByteOrder() {
    // Eight bytes hold the order mark, the 42 and IFD0's offset.
    if (m_data.size() < 8)
        return false;
    if (m_data.startsWith("II"))
        m_littleEndian = true;
    else if (m_data.startsWith("MM"))
        m_littleEndian = false;
    else
        return false;
    // In "MM" order the bytes 00 2A read as 42.
    return u16(2) == 42;
}

std::optional<quint32> TiffReader::u16(qsizetype at) const {
    // With 8 bytes at hand, an offset of 7 already fails.
    if (at < 0 || at + 2 > m_data.size())
        return std::nullopt;
    const auto b0 = quint8(m_data[at]), b1 = quint8(m_data[at + 1]);
    return m_littleEndian ? quint32(b0 | b1 << 8) : quint32(b0 << 8 | b1);
}

std::optional<quint32> TiffReader::u32(qsizetype at) const {
    // The low half comes first in "II" order: bytes 08 00 00 00 read as 8.
    const auto lo = u16(m_littleEndian ? at : at + 2);
    const auto hi = u16(m_littleEndian ? at + 2 : at);
    if (!lo || !hi)
        return std::nullopt;
    return *hi << 16 | *lo;
}

std::optional<quint32> TiffReader::shortTag(quint32 ifd, quint32 tag) const {
    constexpr quint32 kShort = 3;
    const auto count = u16(ifd);
    if (!count)
        return std::nullopt;
    // Entry e lies 2 + 12e bytes past the IFD's start, after its count.
    for (quint32 e = 0; e < *count; ++e) {
        const qsizetype entry = qsizetype(ifd) + 2 + qsizetype(e) * EntrySize;
        const auto entryTag = u16(entry);
        if (!entryTag)
            return std::nullopt;
        if (*entryTag != tag)
            continue;
        // A SHORT value sits in the first two bytes of the value field.
        if (u16(entry + 2) != kShort)
            return std::nullopt;
        // The first entry with the tag decides; if its type is not SHORT, the search ends with
        // nothing.
        return u16(entry + 8);
    }
    return std::nullopt;
}

std::optional<Segment> inJpeg(QByteArrayView head) {
    if (head.size() < 4 || quint8(head[0]) != 0xFF || quint8(head[1]) != 0xD8)
        return std::nullopt;
    qsizetype p = 2;
    // Walk the segments before the picture data; the EXIF block is one of the first.
    while (p + 4 <= head.size()) {
        if (quint8(head[p]) != 0xFF)
            return std::nullopt;
        const quint8 marker = quint8(head[p + 1]);
        // Fill bytes step the walk on by one.
        if (marker == 0xFF) { // fill byte
            ++p;
            continue;
        }
        // A frame, the scan start or the image end means no EXIF segment precedes the picture.
        if (marker == 0xDA || marker == 0xD9 ||
            (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
            return std::nullopt; // the frame or the picture data came first
        // The length counts its own two bytes, so the body is length − 2 and less than 2 is
        // malformed.
        const qsizetype length = quint8(head[p + 2]) << 8 | quint8(head[p + 3]);
        if (length < 2)
            return std::nullopt;
        const bool whole = p + 2 + length <= head.size();
        // With 100 bytes in `head`, p = 2 and a length of 200, the body keeps 94 bytes and whole
        // is false.
        const QByteArrayView body = head.sliced(p + 4, std::min(length - 2, head.size() - p - 4));
        if (marker == 0xE1 && body.startsWith(QByteArrayView("Exif\0\0", 6)))
            return Segment{body.sliced(6), whole};
        // The next marker would lie beyond `head`.
        if (!whole)
            return std::nullopt;
        p += 2 + length;
    }
    return std::nullopt;
}

} // namespace ExifBlock
