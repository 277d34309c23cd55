#include "viewer/Thumbnails.h"

#include "viewer/ExifOrientation.h"
#include "viewer/ExifThumbnail.h"
#include "viewer/PhotoReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

// Judged from the header alone; a reader that cannot tell the size decides when it decodes.
bool withinPixelLimit(QImageReader& reader) {
    const QSize declared = reader.size();
    return !declared.isValid() || qint64(declared.width()) * declared.height() <= Thumbnails::MaxPixels;
}

} // namespace

QImage Thumbnails::fromPreview(QByteArrayView head, QSize size) {
    QByteArray preview = ExifThumbnail::extract(head);
    if (preview.isEmpty())
        return {};
    QBuffer buffer(&preview);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // A preview may declare any size too.
    if (!withinPixelLimit(reader))
        return {};
    // The camera's preview is stored as the sensor saw the scene, like the picture itself: it is
    // turned upright by the orientation of the file.
    return PhotoReader::read(reader, ExifOrientation::read(head), size);
}

QImage Thumbnails::decode(const QString& path, QSize size) {
    QImage image;
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        image = fromPreview(file.read(ExifThumbnail::HeadSize), size);
    if (!image.isNull())
        return image;
    QImageReader reader(path);
    if (!withinPixelLimit(reader))
        return {};
    return PhotoReader::read(reader, PhotoReader::orientationOf(path), size);
}

bool Thumbnails::opensAsPicture(const QString& path) {
    QImageReader reader(path);
    if (!withinPixelLimit(reader))
        return false;
    // A small size keeps a large JPEG cheap: its decoder then skips most of the work.
    reader.setScaledSize(QSize(8, 8));
    return !reader.read().isNull();
}
