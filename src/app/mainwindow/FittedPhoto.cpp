#include "app/mainwindow/FittedPhoto.h"

#include "viewer/PhotoReader.h"

#include <QtConcurrent/QtConcurrentRun>

FittedPhoto::FittedPhoto(QObject* parent) : QObject(parent) {
    m_rest.setSingleShot(true);
    m_rest.setInterval(RestInterval);
    connect(&m_rest, &QTimer::timeout, this, &FittedPhoto::sharpen);
    connect(&m_sharpening, &QFutureWatcher<QImage>::finished, this, &FittedPhoto::takeSharpened);
}

QImage FittedPhoto::load(const QString& path, QSize area, QSize* fullSize) {
    QSize full;
    QImage image = PhotoReader::readWithin(path, area, &full);
    if (image.isNull())
        return {};
    m_rest.stop();
    ++m_photo;
    m_path = path;
    m_full = full;
    m_area = area;
    m_shown = image.size();
    m_decoded = image;
    if (fullSize)
        *fullSize = full;
    return image;
}

QSize FittedPhoto::follow(QSize area) {
    if (m_decoded.isNull())
        return {};
    m_area = area;
    const QSize fitted = PhotoReader::within(m_full, area);
    if (fitted != m_shown)
        m_rest.start();
    return fitted;
}

void FittedPhoto::clear() {
    m_rest.stop();
    ++m_photo;
    m_path.clear();
    m_full = {};
    m_shown = {};
    m_decoded = {};
}

void FittedPhoto::sharpen() {
    const QSize fitted = PhotoReader::within(m_full, m_area);
    if (m_decoded.isNull() || fitted == m_shown)
        return;
    // One piece of work at a time: the next one starts once this one is taken.
    if (m_sharpening.isRunning()) {
        m_rest.start();
        return;
    }
    m_sharpeningPhoto = m_photo;
    // Only copies go to the worker: it may outlive this object.
    m_sharpening.setFuture(
        QtConcurrent::run([path = m_path, area = m_area, decoded = m_decoded, fitted]() -> QImage {
            if (fitted.width() <= decoded.width() && fitted.height() <= decoded.height())
                return decoded.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return PhotoReader::readWithin(path, area);
        }));
}

void FittedPhoto::takeSharpened() {
    if (m_sharpeningPhoto != m_photo)
        return;
    const QImage image = m_sharpening.result();
    // A file gone since (the next fetch removed it) keeps the picture at hand.
    if (image.isNull())
        return;
    // The viewport changed size while the work ran: again once it rests.
    if (image.size() != PhotoReader::within(m_full, m_area)) {
        m_rest.start();
        return;
    }
    if (image.width() > m_decoded.width())
        m_decoded = image;
    m_shown = image.size();
    Q_EMIT sharpened(image);
}
