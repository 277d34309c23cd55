#include "app/thumbnails/ThumbnailPlan.h"

#include "viewer/ExifOrientation.h"
#include "viewer/ExifThumbnail.h"
#include "viewer/PhotoReader.h"
#include "viewer/Thumbnails.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>

namespace {
QImage fitted(const QImage& image, QSize area) {
    if (image.isNull() || (image.width() <= area.width() && image.height() <= area.height()))
        return image;
    return image.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool isJpegName(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
           suffix == QLatin1String("jpe") || suffix == QLatin1String("jfif");
}

// The picture `reader` offers upright (as `orientation` asks), decoded at about the size it is drawn
// at, within `area`: a JPEG then decodes at reduced scale, a fraction of the work for a camera's photo.
QImage readWithin(QImageReader& reader, int orientation, QSize area) {
    QSize stored = reader.size();
    if (!stored.isValid())
        return fitted(PhotoReader::read(reader, orientation), area);
    if (qint64(stored.width()) * stored.height() > Thumbnails::MaxPixels)
        return {};
    if (ExifOrientation::swapsSides(orientation))
        stored.transpose();
    return PhotoReader::read(reader, orientation, PhotoReader::within(stored, area));
}
} // namespace

ThumbnailPlan::ThumbnailPlan(const QString& name, qint64 size)
    : m_name(name), m_size(size), m_jpeg(isJpegName(name)), m_stage(m_jpeg ? Stage::Head : Stage::Whole) {
    if (m_stage == Stage::Whole && m_size > WholeLimit)
        m_stage = Stage::TooLarge;
}

std::optional<ThumbnailPlan::Read> ThumbnailPlan::next() const {
    switch (m_stage) {
    case Stage::Head:
        return Read{0, HeadBytes};
    case Stage::MoreHead:
        return Read{m_bytes.size(), ExifThumbnail::HeadSize - m_bytes.size()};
    case Stage::Whole:
        // One byte beyond the limit tells a file that grew past it since it was listed.
        return Read{0, WholeLimit + 1};
    case Stage::Decode:
    case Stage::TooLarge:
        break;
    }
    return std::nullopt;
}

void ThumbnailPlan::received(const QByteArray& bytes) {
    switch (m_stage) {
    case Stage::Head:
    case Stage::MoreHead: {
        const bool asked = m_stage == Stage::Head ? bytes.size() >= HeadBytes
                                                  : m_bytes.size() + bytes.size() >= ExifThumbnail::HeadSize;
        m_bytes += bytes;
        if (!asked) { // the file ended within the read: it is all here
            m_whole = true;
            m_stage = Stage::Decode;
        } else if (!ExifThumbnail::extract(m_bytes).isEmpty()) {
            m_stage = Stage::Decode;
        } else if (m_stage == Stage::Head) {
            m_stage = Stage::MoreHead;
        } else {
            // No preview: the whole file, when it is not too large.
            m_bytes.clear();
            m_stage = m_size > WholeLimit ? Stage::TooLarge : Stage::Whole;
        }
        break;
    }
    case Stage::Whole:
        m_bytes = bytes;
        m_whole = true;
        m_stage = bytes.size() > WholeLimit ? Stage::TooLarge : Stage::Decode;
        if (m_stage == Stage::TooLarge)
            m_bytes.clear();
        break;
    case Stage::Decode:
    case Stage::TooLarge:
        break;
    }
}

QString ThumbnailPlan::kindText() const {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(m_name, QMimeDatabase::MatchExtension);
    QString text = type.isDefault() ? QFileInfo(m_name).suffix().toUpper() : type.comment();
    if (m_size >= 0)
        text += QLatin1String(", ") +
                QLocale::c().formattedDataSize(m_size, 1, QLocale::DataSizeTraditionalFormat);
    return text;
}

QImage ThumbnailPlan::decode(QSize area) const {
    if (m_stage != Stage::Decode)
        return {};
    if (m_jpeg) {
        // The preview at its own size (a camera's is small), turned upright like its photo.
        const QImage preview = fitted(Thumbnails::fromPreview(m_bytes, {}), area);
        if (!preview.isNull())
            return preview;
    }
    if (!m_whole)
        return {};
    QByteArray bytes = m_bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readWithin(reader, ExifOrientation::read(m_bytes), area);
}
