/*
 * Keeps the encryption state and tool tip that showSecurity sets, and paints a padlock centred in
 * the widget's largest square: closed and green, or open and red.
 */
#include "app/mainwindow/SecurityIndicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

void SecurityIndicator::showSecurity(const QString& description, bool encrypted, const QString& vouch) {
    m_encrypted = encrypted;
    setToolTip(vouch.isEmpty() ? description : description + QLatin1Char('\n') + vouch);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(description);
    // An empty description hides the padlock; the tool tip and state are still set.
    setVisible(!description.isEmpty());
    update();
}

void SecurityIndicator::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only when the button is released over the widget, so dragging away cancels
    // it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void SecurityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal side = qMin(area.width(), area.height());
    const QRectF square(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    // The body: the lower part; the shackle: an arch above it, lifted to one side when open.
    const QRectF body(square.left(), square.top() + side * 0.45, side, side * 0.55);
    const qreal shackleWidth = side * 0.6;
    const qreal lift = m_encrypted ? 0 : side * 0.18;
    // For a side of 20, the shackle is 12 wide and starts 4 in; when open, it moves 4 right and
    // 3.6 up.
    const QRectF shackle(square.left() + (side - shackleWidth) / 2 + (m_encrypted ? 0 : side * 0.2),
                         square.top() - lift, shackleWidth, side * 0.8);
    const QColor colour = m_encrypted ? QColor(0, 128, 0) : QColor(192, 0, 0);
    // The stroke is an eighth of the side and at least 1.5, so a small padlock stays visible.
    painter.setPen(QPen(colour, qMax<qreal>(1.5, side / 8)));
    painter.setBrush(Qt::NoBrush);
    QPainterPath arch;
    arch.moveTo(shackle.left(), body.top());
    arch.lineTo(shackle.left(), shackle.top() + shackleWidth / 2);
    arch.arcTo(QRectF(shackle.left(), shackle.top(), shackleWidth, shackleWidth), 180, -180);
    arch.lineTo(shackle.right(), m_encrypted ? body.top() : body.top() - lift);
    painter.drawPath(arch);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(body, side / 10, side / 10);
}
