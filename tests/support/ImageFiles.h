#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// Real image files for tests and benchmarks, encoded by Qt's own writers.
namespace ImageFiles {

// A picture of one colour with a darker frame, so that a stretched copy differs from a plain fill.
QImage picture(int width, int height, QColor colour);
// The picture encoded in a format ("jpeg", "png", "gif", "bmp").
QByteArray encoded(const QImage& image, const char* format, int quality = -1);
// A JPEG whose EXIF block (APP1, right after the start of image) holds `preview` as its small JPEG.
QByteArray jpegWithPreview(const QByteArray& jpeg, const QByteArray& preview);
// The JPEG with its frame header changed to declare `width` × `height` pixels; the picture's data
// stays as it was, so the file stays small.
QByteArray jpegDeclaring(const QByteArray& jpeg, int width, int height);
// Starts like a JPEG file but holds no picture.
QByteArray corruptJpeg();
// Writes bytes to a file; fails the program when it cannot.
QString write(const QString& path, const QByteArray& bytes);

} // namespace ImageFiles
