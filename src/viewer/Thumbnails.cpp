#include "viewer/Thumbnails.h"

#include "viewer/ExifThumbnail.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

QImage readScaled(QImageReader& reader, QSize size) {
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Judged from the header alone; a reader that cannot tell the size decides when it decodes.
bool withinPixelLimit(QImageReader& reader) {
    const QSize declared = reader.size();
    return !declared.isValid() || qint64(declared.width()) * declared.height() <= Thumbnails::MaxPixels;
}

QImage fromPreview(const QString& path, QSize size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray preview = ExifThumbnail::extract(file.read(ExifThumbnail::HeadSize));
    if (preview.isEmpty())
        return {};
    QBuffer buffer(&preview);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return readScaled(reader, size);
}

} // namespace

QImage Thumbnails::decode(const QString& path, QSize size) {
    QImage image = fromPreview(path, size);
    if (!image.isNull())
        return image;
    QImageReader reader(path);
    if (!withinPixelLimit(reader))
        return {};
    return readScaled(reader, size);
}

bool Thumbnails::opensAsPicture(const QString& path) {
    QImageReader reader(path);
    if (!withinPixelLimit(reader))
        return false;
    // A small size keeps a large JPEG cheap: its decoder then skips most of the work.
    reader.setScaledSize(QSize(8, 8));
    return !reader.read().isNull();
}
