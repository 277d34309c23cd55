#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The small JPEG preview a camera stores in the EXIF block of a JPEG file (IFD1, tags 0x0201 and
// 0x0202). `head` is the start of the file; the EXIF block is the first APP1 segment holding
// "Exif\0\0", which lies within the first two segments' worth of bytes (at most HeadSize).
namespace ExifThumbnail {

constexpr qsizetype HeadSize = 2 * 65536 + 4;

// The preview's bytes, or empty when the file holds none (or its fields point outside the block).
QByteArray extract(QByteArrayView head);

} // namespace ExifThumbnail
