#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// Real image files for tests and benchmarks, encoded by Qt's own writers.
namespace ImageFiles {

// A picture of one colour with a darker frame, so that a stretched copy differs from a plain fill.
QImage picture(int width, int height, QColor colour);
// A photo-like picture of a camera's size: gradients and shapes, so that its JPEG is as large and
// as slow to decode as a camera's.
QImage cameraPicture(int seed, int width = 6000, int height = 4000);
// The picture encoded in a format ("jpeg", "png", "gif", "bmp").
QByteArray encoded(const QImage& image, const char* format, int quality = -1);
// A JPEG whose EXIF block (APP1, right after the start of image) holds `preview` as its small JPEG.
QByteArray jpegWithPreview(const QByteArray& jpeg, const QByteArray& preview);
// The JPEG with its frame header changed to declare `width` × `height` pixels; the picture's data
// stays as it was, so the file stays small.
QByteArray jpegDeclaring(const QByteArray& jpeg, int width, int height);
// A JPEG with an EXIF block as a camera writes it: IFD0 records `orientation` (none when 0), IFD1
// holds `preview` (none when empty); little-endian ("II") or big-endian ("MM").
QByteArray jpegWithExif(const QByteArray& jpeg, int orientation, const QByteArray& preview = {},
                        bool bigEndian = false);
// A picture as a camera on its side stores it: blue, with its top left quarter red and its top
// right quarter green, so that a drawn copy shows where the stored corners went.
QImage marked(int width, int height);
// The colour a little inside each corner of a drawn copy of a marked picture (top left, top right,
// bottom left, bottom right): red, green, blue, or black for anything else.
QList<QColor> markedCorners(const QImage& image);
// Starts like a JPEG file but holds no picture.
QByteArray corruptJpeg();
// Writes bytes to a file; fails the program when it cannot.
QString write(const QString& path, const QByteArray& bytes);

} // namespace ImageFiles
