#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

// The tall canvas of the images panel: thumbnails and captions drawn on a kept surface, and the
// selection rectangle drawn over it (never into it, so that moving it never damages a thumbnail).
class ThumbnailCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ThumbnailCanvas(QWidget* parent = nullptr);

    // Removes every thumbnail, caption and the selection rectangle.
    void clearDrawing();
    // Draws a thumbnail stretched into the 32 x 32 cell at `at`; a null image paints the cell black.
    void drawThumbnail(QPoint at, const QImage& thumbnail);
    void drawCaption(QPoint at, const QString& text);

    void setSelection(const QRect& rect);
    void clearSelection();
    std::optional<QRect> selection() const { return m_selection; }

    // The kept surface, as drawn so far.
    const QImage& surface() const { return m_surface; }

Q_SIGNALS:
    void pressed(QPoint position, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_surface;
    std::optional<QRect> m_selection;
};
