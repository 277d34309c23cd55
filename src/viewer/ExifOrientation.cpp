/*
 * Finds a photo's EXIF orientation in a TIFF file's own header or in the TIFF structure inside a
 * JPEG's EXIF segment. Only the first HeadSize bytes are read, and anything unreadable gives
 * AsStored.
 */
#include "viewer/ExifOrientation.h"

#include "viewer/ExifBlock.h"

#include <algorithm>

namespace {
constexpr quint32 kTagOrientation = 0x0112;

int fromTiff(QByteArrayView tiff) {
    ExifBlock::TiffReader reader(tiff);
    if (!reader.readByteOrder())
        return ExifOrientation::AsStored;
    const auto ifd0 = reader.firstIfd();
    // Only IFD0 is searched; a missing tag or one that is not SHORT gives nothing.
    const auto value = ifd0 ? reader.shortTag(*ifd0, kTagOrientation) : std::nullopt;
    if (!value || *value < 1 || *value > 8)
        return ExifOrientation::AsStored;
    return int(*value);
}
} // namespace

int ExifOrientation::read(QByteArrayView head) {
    head = head.first(std::min(head.size(), HeadSize));
    if (head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4)))
        return fromTiff(head);
    // A block cut off by the end of `head` still tells what it holds within it.
    if (const auto segment = ExifBlock::inJpeg(head))
        return fromTiff(segment->tiff);
    return AsStored;
}
