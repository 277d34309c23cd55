#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <memory>

// Decodes thumbnails off the window thread, in the order given, and hands each one to the window
// thread as it is done. A new request abandons the previous one: its remaining files are not
// decoded and its finished thumbnails are not delivered.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // Starts decoding `paths` at `size`; returns the request's ticket.
    quint64 start(const QStringList& paths, QSize size);
    // Abandons the current request.
    void cancel();
    // The ticket of the current request (0 when none was started or it was abandoned).
    quint64 ticket() const { return m_ticket; }
    // True while the current request still has thumbnails to deliver.
    bool busy() const;

Q_SIGNALS:
    // A thumbnail of the current request; `image` is null when the file does not open as a picture.
    void thumbnailReady(quint64 ticket, int index, const QImage& image);
    // Every thumbnail of the current request has been delivered.
    void finished(quint64 ticket);

private:
    struct Request;
    void deliver(quint64 ticket, int index, const QImage& image);

    QThreadPool m_pool;
    std::shared_ptr<Request> m_request;
    quint64 m_ticket = 0;
    quint64 m_lastTicket = 0;
    int m_delivered = 0;
};
