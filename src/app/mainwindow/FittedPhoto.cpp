#include "app/mainwindow/FittedPhoto.h"

#include "viewer/PhotoReader.h"

#include <QtConcurrent/QtConcurrentRun>

FittedPhoto::FittedPhoto(QObject* parent) : QObject(parent) {
    m_rest.setSingleShot(true);
    m_rest.setInterval(RestInterval);
    connect(&m_rest, &QTimer::timeout, this, &FittedPhoto::decodeAgain);
    connect(&m_decoding, &QFutureWatcher<QImage>::finished, this, &FittedPhoto::takeDecoded);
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
    m_decoded = image;
    if (fullSize)
        *fullSize = full;
    return image;
}

QImage FittedPhoto::follow(QSize area) {
    if (m_decoded.isNull())
        return {};
    m_area = area;
    const QSize fitted = PhotoReader::within(m_full, area);
    if (fitted == m_decoded.size())
        return m_decoded;
    // Growing beyond the sharpest picture at hand wants a fresh decode once the resizing rests.
    if (fitted.width() > m_decoded.width() || fitted.height() > m_decoded.height())
        m_rest.start();
    return m_decoded.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void FittedPhoto::clear() {
    m_rest.stop();
    ++m_photo;
    m_path.clear();
    m_full = {};
    m_decoded = {};
}

void FittedPhoto::decodeAgain() {
    const QSize fitted = PhotoReader::within(m_full, m_area);
    if (m_decoded.isNull() || fitted == m_decoded.size())
        return;
    // One decode at a time: the next one starts once this one is taken.
    if (m_decoding.isRunning()) {
        m_rest.start();
        return;
    }
    m_decodingPhoto = m_photo;
    // Only copies go to the worker: it may outlive this object.
    m_decoding.setFuture(
        QtConcurrent::run([path = m_path, area = m_area] { return PhotoReader::readWithin(path, area); }));
}

void FittedPhoto::takeDecoded() {
    if (m_decodingPhoto != m_photo)
        return;
    const QImage image = m_decoding.result();
    // A file gone since (the next fetch removed it) keeps the picture at hand.
    if (image.isNull())
        return;
    // The viewport changed size while the decode ran: decode again once it rests.
    if (image.size() != PhotoReader::within(m_full, m_area)) {
        m_rest.start();
        return;
    }
    m_decoded = image;
    Q_EMIT sharpened(image);
}
