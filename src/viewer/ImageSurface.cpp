#include "viewer/ImageSurface.h"

#include <QPaintEvent>
#include <QPainter>

ImageSurface::ImageSurface(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void ImageSurface::setImage(const QImage& image) {
    m_image = image;
    resize(image.size());
    update();
}

void ImageSurface::clearImage() {
    m_image = QImage();
    update();
}

void ImageSurface::paintEvent(QPaintEvent* event) {
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(event->rect(), m_image, event->rect());
}
