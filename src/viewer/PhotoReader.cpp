/*
 * Turns stored photos into upright images ready to draw. The orientation comes from the first
 * bytes of the file, and the decoder picks the format from the content, with its own rotation
 * turned off. Any size asked for is passed to the decoder in stored terms, so pixels are scaled
 * while decoding and only then turned by upright. readWithin gets the picture's size from the
 * reader before decoding and fits it to the area with within.
 */
#include "viewer/PhotoReader.h"

#include "viewer/ExifOrientation.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

QImage turned(const QImage& image, qreal degrees) {
    // Quarter turns are exact: Qt moves the pixels without resampling.
    return image.transformed(QTransform().rotate(degrees));
}

void prepare(QImageReader& reader) {
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false); // the orientation is applied here, by the one rule
}

} // namespace

// Orientations 2 to 4 are mirrors only, and 5 to 8 start from a 90 or 270 degree turn, with 5 and
// 7 mirrored after it. Any other value, 1 included, gives the picture as stored.
QImage PhotoReader::upright(QImage stored, int orientation) {
    switch (orientation) {
    case 2:
        return std::move(stored).mirrored(true, false);
    case 3:
        return std::move(stored).mirrored(true, true);
    case 4:
        return std::move(stored).mirrored(false, true);
    case 5:
        return turned(stored, 90).mirrored(true, false);
    case 6:
        return turned(stored, 90);
    case 7:
        return turned(stored, 90).mirrored(false, true);
    case 8:
        return turned(stored, 270);
    default:
        return stored;
    }
}

int PhotoReader::orientationOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ExifOrientation::AsStored;
    // Only the first HeadSize bytes are read, and the file closes when `file` leaves scope.
    return ExifOrientation::read(file.read(ExifOrientation::HeadSize));
}

QImage PhotoReader::read(QImageReader& reader, int orientation, QSize size) {
    reader.setAutoTransform(false); // the orientation is applied here, by the one rule
    const bool swaps = ExifOrientation::swapsSides(orientation);
    // When the orientation swaps sides, an upright request of 300 x 200 becomes 200 x 300 for the
    // decoder, and the turn in upright brings it back to 300 x 200.
    const QSize stored = size.isValid() && swaps ? size.transposed() : size;
    if (stored.isValid())
        reader.setScaledSize(stored);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A decoder that cannot scale by itself may leave the size a little off.
    if (stored.isValid() && image.size() != stored)
        image = image.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return upright(std::move(image), orientation);
}

QImage PhotoReader::read(const QString& path, QSize size) {
    const int orientation = orientationOf(path);
    QImageReader reader(path);
    prepare(reader);
    return read(reader, orientation, size);
}

QImage PhotoReader::readWithin(const QString& path, QSize area, QSize* fullSize) {
    const int orientation = orientationOf(path);
    QImageReader reader(path);
    prepare(reader);
    QSize own = reader.size();
    if (ExifOrientation::swapsSides(orientation))
        own.transpose();
    if (fullSize)
        *fullSize = own;
    // A format that does not tell its size before decoding is decoded whole.
    if (!own.isValid() || own.isEmpty()) {
        QImage image = read(reader, orientation);
        if (fullSize)
            *fullSize = image.size();
        const QSize fitted = within(image.size(), area);
        return fitted == image.size() ? image
                                      : image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QSize fitted = within(own, area);
    // If no shrinking is needed, an invalid size is passed, so the picture is decoded at its own
    // size without scaling.
    return read(reader, orientation, fitted == own ? QSize() : fitted);
}

QSize PhotoReader::within(QSize picture, QSize area) {
    if (picture.isEmpty())
        return picture;
    const double scale =
        std::min({1.0, double(area.width()) / picture.width(), double(area.height()) / picture.height()});
    // For example, 4000 x 3000 in 800 x 800 gives scale 0.2 and 800 x 600. 10000 x 1 in 100 x 100
    // rounds the height 0.01 to 0, which is raised to 1.
    return QSize(std::max(1, int(std::lround(picture.width() * scale))),
                 std::max(1, int(std::lround(picture.height() * scale))));
}
