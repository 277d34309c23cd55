#pragma once

#include <QByteArrayView>
#include <optional>

// The TIFF structure that holds a photo's EXIF facts: inside a JPEG's first APP1 segment that
// starts with "Exif\0\0", or a TIFF file itself. Every offset is checked against the bytes at hand.
namespace ExifBlock {

// Reads a TIFF structure: the byte order of its header, and numbers at offsets from its start.
class TiffReader {
public:
    explicit TiffReader(QByteArrayView tiff) : m_data(tiff) {}

    // Reads the header ("II" or "MM", then 42); false when the bytes are no TIFF structure.
    bool readByteOrder();
    std::optional<quint32> u16(qsizetype at) const;
    std::optional<quint32> u32(qsizetype at) const;
    // The offset of IFD0, or nothing.
    std::optional<quint32> firstIfd() const { return u32(4); }
    // The value of a SHORT tag in the IFD at `ifd`, or nothing.
    std::optional<quint32> shortTag(quint32 ifd, quint32 tag) const;

    qsizetype size() const { return m_data.size(); }
    QByteArrayView data() const { return m_data; }

    static constexpr qsizetype EntrySize = 12;

private:
    QByteArrayView m_data;
    bool m_littleEndian = true;
};

struct Segment {
    QByteArrayView tiff; // the TIFF structure, as far as `head` holds it
    bool whole = false;  // the whole segment lies within `head`
};

// The EXIF segment of a JPEG file that starts with `head`, found among the segments before the
// picture data; nothing when the file has none.
std::optional<Segment> inJpeg(QByteArrayView head);

} // namespace ExifBlock
