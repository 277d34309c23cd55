/*
 * Extracts the JPEG preview: finds the EXIF segment, requires it whole, follows IFD0's link to
 * IFD1 and copies the bytes that IFD1's offset and length tags mark.
 */
#include "viewer/ExifThumbnail.h"

#include "viewer/ExifBlock.h"

namespace {

constexpr quint32 kTagJpegOffset = 0x0201;
constexpr quint32 kTagJpegLength = 0x0202;

QByteArray thumbnailFromTiff(QByteArrayView tiff) {
    ExifBlock::TiffReader reader(tiff);
    if (!reader.readByteOrder())
        return {};
    const auto ifd0 = reader.firstIfd();
    if (!ifd0)
        return {};
    const auto ifd0Count = reader.u16(*ifd0);
    if (!ifd0Count)
        return {};
    // The link follows IFD0's last entry: at offset 8 with 3 entries, it lies at 8 + 2 + 36 = 46.
    const auto ifd1 =
        reader.u32(qsizetype(*ifd0) + 2 + qsizetype(*ifd0Count) * ExifBlock::TiffReader::EntrySize);
    // 0 ends the directory chain; a link back to IFD0 would read it again.
    if (!ifd1 || *ifd1 == 0 || *ifd1 == *ifd0)
        return {};
    const auto ifd1Count = reader.u16(*ifd1);
    if (!ifd1Count)
        return {};
    std::optional<quint32> offset, length;
    // The offsets are counted from the TIFF start; a repeated tag's last entry wins.
    for (quint32 e = 0; e < *ifd1Count; ++e) {
        const qsizetype entry = qsizetype(*ifd1) + 2 + qsizetype(e) * ExifBlock::TiffReader::EntrySize;
        const auto tag = reader.u16(entry);
        if (!tag)
            return {};
        if (*tag == kTagJpegOffset)
            offset = reader.u32(entry + 8);
        else if (*tag == kTagJpegLength)
            length = reader.u32(entry + 8);
    }
    // At least 4 bytes, wholly inside the block, before its first two bytes are tested.
    if (!offset || !length || *length < 4 || qsizetype(*offset) + qsizetype(*length) > reader.size())
        return {};
    const QByteArrayView jpeg = reader.data().sliced(*offset, *length);
    if (quint8(jpeg[0]) != 0xFF || quint8(jpeg[1]) != 0xD8)
        return {};
    // The copy outlives the caller's buffer.
    return jpeg.toByteArray();
}

} // namespace

QByteArray ExifThumbnail::extract(QByteArrayView head) {
    const auto segment = ExifBlock::inJpeg(head);
    // The preview is taken only from a segment read whole.
    if (!segment || !segment->whole)
        return {};
    return thumbnailFromTiff(segment->tiff);
}
