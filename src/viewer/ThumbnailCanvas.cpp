/*
 * Draws thumbnails and their captions into an offscreen image the size of the canvas. paintEvent
 * copies that image to the screen and draws a dotted selection outline on top. Mouse presses are
 * passed on through the pressed signal, and each drawing call repaints only the area it touched.
 */
#include "viewer/ThumbnailCanvas.h"

#include "viewer/ImageLots.h"

#include <QMouseEvent>
#include <QPainter>

ThumbnailCanvas::ThumbnailCanvas(QWidget* parent) : QWidget(parent) {
    setFixedSize(ImageLots::CanvasSize);
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPointSizeF(8.25);
    setFont(captionFont);
    setFocusPolicy(Qt::StrongFocus);
    // Opaque painting holds because paintEvent copies every exposed pixel from the surface.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_surface = QImage(ImageLots::CanvasSize, QImage::Format_RGB32);
    clearDrawing();
}

void ThumbnailCanvas::clearDrawing() {
    m_surface.fill(palette().color(QPalette::ToolTipBase));
    m_selection.reset();
    update();
}

void ThumbnailCanvas::drawThumbnail(QPoint at, const QImage& thumbnail) {
    const QRect cell(at, QSize(ImageLots::ThumbnailSide, ImageLots::ThumbnailSide));
    QPainter painter(&m_surface);
    if (thumbnail.isNull())
        painter.fillRect(cell, Qt::black);
    else
        painter.drawImage(cell, thumbnail);
    update(cell);
}

void ThumbnailCanvas::drawCaption(QPoint at, const QString& text) {
    QPainter painter(&m_surface);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ToolTipText));
    // The caption box is one column pitch wide and one font line high, and only that box is
    // repainted.
    const QRect box(at, QSize(ImageLots::ColumnPitch, fontMetrics().height()));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    update(box);
}

void ThumbnailCanvas::setSelection(const QRect& rect) {
    // Each rect is widened by a pixel on every side, so the dotted outline, which falls on the
    // rect's edges, is repainted or erased whole.
    if (m_selection)
        update(m_selection->adjusted(-1, -1, 1, 1));
    m_selection = rect;
    update(rect.adjusted(-1, -1, 1, 1));
}

void ThumbnailCanvas::clearSelection() {
    if (m_selection)
        update(m_selection->adjusted(-1, -1, 1, 1));
    m_selection.reset();
}

void ThumbnailCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), m_surface, event->rect());
    if (m_selection) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(*m_selection);
    }
}

void ThumbnailCanvas::mousePressEvent(QMouseEvent* event) {
    Q_EMIT pressed(event->position().toPoint(), event->button());
    QWidget::mousePressEvent(event);
}
