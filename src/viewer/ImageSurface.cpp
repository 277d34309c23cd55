#include "viewer/ImageSurface.h"

#include <QPaintEvent>
#include <QPainter>

ImageSurface::ImageSurface(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void ImageSurface::setImage(QImage image) {
    m_image = image;
    m_source = QImage();
    resize(image.size());
    update();
}

void ImageSurface::setStretched(const QImage& source, QSize size) {
    if (size == source.size()) {
        setImage(source);
        return;
    }
    // A small picture (a fit-in) is made at once with the finer filter, which costs little; a large
    // one is painted from its source as far as it shows.
    constexpr qint64 kMadeAtOnce = 1'000'000;
    if (qint64(size.width()) * size.height() <= kMadeAtOnce) {
        setImage(source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return;
    }
    const QImage kept = source; // `source` may be this surface's own picture
    m_image = QImage();
    m_source = kept;
    resize(size);
    update();
}

void ImageSurface::clearImage() {
    m_image = QImage();
    m_source = QImage();
    update();
}

const QImage& ImageSurface::image() const {
    if (m_image.isNull() && !m_source.isNull()) {
        // The source stays: the next stretch starts from it again.
        m_image = m_source.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return m_image;
}

void ImageSurface::paintEvent(QPaintEvent* event) {
    if (!hasImage())
        return;
    QPainter painter(this);
    if (!m_image.isNull()) {
        painter.drawImage(event->rect(), m_image, event->rect());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(event->rect());
    painter.drawImage(QRectF(rect()), m_source, QRectF(m_source.rect()));
}
