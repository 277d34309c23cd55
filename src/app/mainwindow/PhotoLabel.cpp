/*
 * Shows a picture that fills the label, drawn stretched while the two sizes differ.
 */
#include "app/mainwindow/PhotoLabel.h"

#include <QPainter>

PhotoLabel::PhotoLabel(QWidget* parent) : QLabel(parent) {
    setScaledContents(false);
}

void PhotoLabel::setPicture(const QPixmap& picture) {
    // Opaque only for a picture without alpha, so a transparent one still gets its background
    // painted.
    setAttribute(Qt::WA_OpaquePaintEvent, !picture.isNull() && !picture.hasAlphaChannel());
    setPixmap(picture);
    resize(picture.deviceIndependentSize().toSize());
}

void PhotoLabel::paintEvent(QPaintEvent* event) {
    const QPixmap picture = pixmap();
    if (picture.isNull() || picture.deviceIndependentSize().toSize() == size()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), picture);
}
