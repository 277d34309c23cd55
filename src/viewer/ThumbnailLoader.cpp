/*
 * Decodes a list of files on a thread pool and posts each result back to the loader's thread,
 * where deliver drops any result whose ticket is no longer current. The loader and its workers
 * share one Request: workers claim indices from its atomic counter and stop once its abandoned
 * flag is set, while start and cancel replace or drop it on the loader's side. Tickets count up
 * from 1, so 0 always means no current request.
 */
#include "viewer/ThumbnailLoader.h"

#include "viewer/Thumbnails.h"

#include <QThread>
#include <atomic>

// Shared by the loader and its workers; a worker's copy keeps it alive after the loader has let go
// of it.
struct ThumbnailLoader::Request {
    QStringList paths;
    QSize size;
    quint64 ticket = 0;
    std::atomic<int> next{0};
    std::atomic<bool> abandoned{false};
};

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent) {
    // At least two threads, even where the ideal count is one.
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

ThumbnailLoader::~ThumbnailLoader() {
    cancel();
    // Workers capture this, so every task must end before the members are destroyed.
    m_pool.waitForDone();
}

bool ThumbnailLoader::busy() const {
    return m_request && m_delivered < m_request->paths.size();
}

void ThumbnailLoader::cancel() {
    // Workers see the flag at their next check; a decode already under way still runs to its end.
    if (m_request)
        m_request->abandoned = true;
    m_request.reset();
    // A zero ticket makes deliver discard every result already queued for the old request.
    m_ticket = 0;
}

quint64 ThumbnailLoader::start(const QStringList& paths, QSize size) {
    cancel();
    auto request = std::make_shared<Request>();
    request->paths = paths;
    request->size = size;
    request->ticket = ++m_lastTicket;
    m_request = request;
    m_ticket = request->ticket;
    m_delivered = 0;
    // Finished is queued even for no files, so it arrives after the caller holds the ticket; a
    // later start or cancel suppresses it.
    if (paths.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this, ticket = m_ticket] {
                if (ticket == m_ticket)
                    Q_EMIT finished(ticket);
            },
            Qt::QueuedConnection);
        return m_ticket;
    }
    // Each worker takes the next file in order, so the first cells fill first.
    const int workers = std::min<int>(m_pool.maxThreadCount(), int(paths.size()));
    for (int w = 0; w < workers; ++w) {
        m_pool.start([this, request] {
            for (;;) {
                if (request->abandoned)
                    return;
                // The atomic increment hands each index to exactly one worker.
                const int index = request->next++;
                if (index >= request->paths.size())
                    return;
                const QImage image = Thumbnails::decode(request->paths.at(index), request->size);
                if (request->abandoned)
                    return;
                QMetaObject::invokeMethod(
                    this, [this, ticket = request->ticket, index, image] { deliver(ticket, index, image); },
                    Qt::QueuedConnection);
            }
        });
    }
    return m_ticket;
}

void ThumbnailLoader::deliver(quint64 ticket, int index, const QImage& image) {
    // A stale or cancelled request's result is dropped without counting.
    if (ticket != m_ticket || !m_request)
        return;
    ++m_delivered;
    Q_EMIT thumbnailReady(ticket, index, image);
    // A slot of thumbnailReady may have called start or cancel, so the ticket is checked again
    // before finished.
    if (ticket == m_ticket && m_delivered == m_request->paths.size())
        Q_EMIT finished(ticket);
}
