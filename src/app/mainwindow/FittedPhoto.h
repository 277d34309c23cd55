#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

// The photo of the main window's photo view fitted to its viewport, proportions kept and never
// larger than its own size. It is decoded at the fitted size (not whole and then scaled). When the
// viewport changes size the picture at hand is rescaled at once, so that a resize repaints within a
// frame; once the resizing rests, a picture that had to grow is decoded afresh at its new size, on a
// worker thread, so that the window never waits for a decode after a resize.
class FittedPhoto : public QObject {
    Q_OBJECT
public:
    // How long the viewport's size must rest before the photo is decoded again (ms).
    static constexpr int RestInterval = 150;

    explicit FittedPhoto(QObject* parent = nullptr);

    // Decodes the file fitted within `area` and keeps it; `fullSize` receives the photo's own upright
    // size. Null, with the photo held before kept, when the file is no picture.
    QImage load(const QString& path, QSize area, QSize* fullSize = nullptr);
    // The picture fitted within a new area, at once.
    QImage follow(QSize area);
    // Forgets the photo; nothing more is decoded.
    void clear();
    bool holdsPhoto() const { return !m_decoded.isNull(); }

Q_SIGNALS:
    // The photo decoded afresh for the viewport's size, after a resize that enlarged it.
    void sharpened(const QImage& image);

private:
    void decodeAgain();
    void takeDecoded();

    QString m_path;
    QSize m_full;     // the photo's own upright size
    QSize m_area;     // the viewport's latest size
    QImage m_decoded; // the sharpest picture decoded so far, rescaled for smaller areas
    QTimer m_rest;
    QFutureWatcher<QImage> m_decoding;
    quint64 m_photo = 0;         // counts the photos loaded or cleared: a late decode of another is dropped
    quint64 m_decodingPhoto = 0; // the photo the decode under way is for
};
