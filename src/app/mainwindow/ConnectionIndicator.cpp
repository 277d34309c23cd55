/*
 * Paints a black-outlined rounded rectangle in the fill colour, inset half a pixel so the 1-pixel
 * outline lands on whole pixels; setting the colour schedules a repaint.
 */
#include "app/mainwindow/ConnectionIndicator.h"

#include <QPainter>

void ConnectionIndicator::setFillColor(const QColor& color) {
    m_fill = color;
    update();
}

void ConnectionIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_fill);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 3, box.height() / 3);
}
