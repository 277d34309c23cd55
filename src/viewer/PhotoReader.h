#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;

// Decoding photos to draw them: upright as their orientation asks (ExifOrientation), at their own
// size or at a size asked for, decoded at that size rather than whole and then scaled. The content
// decides the format. Safe to call from any thread.
namespace PhotoReader {

// The stored picture turned upright.
QImage upright(QImage stored, int orientation);

// The orientation the file records; as stored when it cannot be read.
int orientationOf(const QString& path);

// Decodes the picture `reader` offers (whose orientation is given) upright. With a valid `size`
// the upright picture is stretched to it (proportions not kept). Null when it is no picture.
QImage read(QImageReader& reader, int orientation, QSize size = {});

// The file's picture upright, at its own size or stretched to `size`. Null when it is no picture.
QImage read(const QString& path, QSize size = {});

// The file's picture upright at the largest size that fits `area` with its proportions kept, never
// larger than its own size; `fullSize` receives its own upright size. Null when it is no picture.
QImage readWithin(const QString& path, QSize area, QSize* fullSize = nullptr);

// The largest size within `area` with the proportions of `picture`, never larger than `picture`
// and at least 1 x 1.
QSize within(QSize picture, QSize area);

} // namespace PhotoReader
