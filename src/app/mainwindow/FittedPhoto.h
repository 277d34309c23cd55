#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

// The photo of the main window's photo view fitted to its viewport, proportions kept and never
// larger than its own size. It is decoded at the fitted size (not whole and then scaled). While the
// viewport changes size, the picture at hand stands in, drawn stretched to the new size (no scaling
// on the window thread, so that a resize repaints within a frame); once the resizing rests, the
// smooth picture at that size is made on a worker thread: scaled down from the sharpest picture
// decoded so far, or decoded afresh when it has to grow beyond it.
class FittedPhoto : public QObject {
    Q_OBJECT
public:
    // How long the viewport's size must rest before the smooth picture is made (ms).
    static constexpr int RestInterval = 150;

    explicit FittedPhoto(QObject* parent = nullptr);

    // Decodes the file fitted within `area` and keeps it; `fullSize` receives the photo's own upright
    // size. Null, with the photo held before kept, when the file is no picture.
    QImage load(const QString& path, QSize area, QSize* fullSize = nullptr);
    // The size the photo takes within a new area, at once; `sharpened` follows once the area rests.
    QSize follow(QSize area);
    // Forgets the photo; nothing more is made for it.
    void clear();
    bool holdsPhoto() const { return !m_decoded.isNull(); }

Q_SIGNALS:
    // The smooth picture at the viewport's size, after a resize.
    void sharpened(const QImage& image);

private:
    void sharpen();
    void takeSharpened();

    QString m_path;
    QSize m_full;     // the photo's own upright size
    QSize m_area;     // the viewport's latest size
    QSize m_shown;    // the size of the smooth picture last given out
    QImage m_decoded; // the sharpest picture decoded so far, scaled down for smaller areas
    QTimer m_rest;
    QFutureWatcher<QImage> m_sharpening;
    quint64 m_photo = 0; // counts the photos loaded or cleared: a late result for another is dropped
    quint64 m_sharpeningPhoto = 0; // the photo the work under way is for
};
