#include "app/thumbnails/ThumbnailFiller.h"

#include "app/thumbnails/ThumbnailPlan.h"
#include "platform/AppError.h"
#include "platform/Operation.h"
#include "platform/OptionValues.h"
#include "remote/IdentitySettling.h"
#include "remote/Inet.h"
#include "remote/RemotePath.h"

#include <QPointer>
#include <QSemaphore>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int kDisconnected = 10;
constexpr int kError = 11;
constexpr int kCompleted = 12;
constexpr int kLookupsAhead = 32;
constexpr int kLookupPollMs = 100; // how soon a lookup that waits sees its fill stopped
constexpr int kLeaveTasksAfterMs = 1000;
} // namespace

// One connection's share of the fill: the photo it reads now, if any.
struct ThumbnailFiller::Lane {
    Inet* copy = nullptr;
    int index = -1;
    std::shared_ptr<ThumbnailPlan> plan;
    bool retired = false; // could not log in: takes no more photos this fill
};

ThumbnailFiller::ThumbnailFiller(Inet& control, QObject* parent)
    : QObject(parent), m_control(control), m_slot(new OperationSlot(this)), m_pool(new QThreadPool) {
    // Decoding a preview takes a millisecond or two; a photo without one much longer. Two threads
    // keep the window's own thread free on a machine of two cores.
    m_pool->setMaxThreadCount(2);
}

ThumbnailFiller::~ThumbnailFiller() {
    stop();
    nextTicket();
    m_pool->clear();
    // A lookup or a decode takes moments; one that takes longer waits on the file system (a cache
    // on a volume that stopped answering), and the window does not wait for it: its pool is left
    // to the end of the program. A task that ends after this filler touches nothing of it.
    if (m_pool->waitForDone(kLeaveTasksAfterMs))
        delete m_pool;
}

ThumbnailCache* ThumbnailFiller::cache() const {
    // The shared one is made on first use: its directory is made only when thumbnails are.
    return m_cache ? m_cache : &ThumbnailCache::shared();
}

bool ThumbnailFiller::busy() const {
    return m_slot->busy();
}

void ThumbnailFiller::stop() {
    m_slot->cancel();
}

void ThumbnailFiller::nextTicket() {
    m_current->store(++m_ticket);
}

void ThumbnailFiller::closeConnections() {
    stop();
    for (const std::shared_ptr<Lane>& lane : std::as_const(m_lanes))
        lane->retired = false; // the next login may find the server less busy
    for (Inet* copy : std::as_const(m_copies)) {
        copy->Cancel(); // a login ahead of a fill (prepare)
        try {
            copy->Execute(FtpCommand::quit());
        } catch (const AppError&) {
            // A connection never set up has nothing to close.
        }
    }
}

void ThumbnailFiller::stopWork() {
    nextTicket();
    m_decoding = 0;
    m_waiting.clear();
    m_pool->clear();
    for (const std::shared_ptr<Lane>& lane : std::as_const(m_lanes)) {
        lane->index = -1;
        lane->plan.reset();
        lane->copy->Cancel();
    }
    // Called from within the operation's cancel: it is released once that has returned.
    QTimer::singleShot(0, this, [operation = std::move(m_operation)] {});
}

void ThumbnailFiller::fill(const QString& server, const QString& directory, const QList<Photo>& photos,
                           QSize area) {
    stop();
    nextTicket();
    // A connection the server refused stays out for this server (its logins would be refused again),
    // unless it refused them all: then they try again.
    const bool allRetired =
        std::all_of(m_lanes.cbegin(), m_lanes.cend(), [](const auto& lane) { return lane->retired; });
    if (server != m_server || allRetired) {
        for (const std::shared_ptr<Lane>& lane : std::as_const(m_lanes))
            lane->retired = false;
    }
    m_server = server;
    m_directory = directory;
    m_warned = false;
    m_photos = photos;
    m_area = area;
    m_waiting.clear();
    m_decoding = 0;
    m_indexOf.clear();
    for (int i = 0; i < m_photos.size(); ++i)
        m_indexOf.insert(m_photos[i].name, i);
    m_unsettled = int(m_photos.size());
    if (m_photos.isEmpty()) {
        Q_EMIT finished();
        return;
    }
    m_operation = std::make_shared<Operation>(*m_slot, [this] { stopWork(); });
    startLookups();
}

void ThumbnailFiller::startLookups() {
    // The disk cache is read off the window's thread, in the order of the tiles; a photo it lacks
    // joins the queue of the connections as soon as that is known.
    struct Lookup {
        int index;
        ThumbnailCache::Key key;
    };
    QList<Lookup> lookups;
    for (int i = 0; i < m_photos.size(); ++i) {
        const Photo& photo = m_photos[i];
        lookups.append(
            {i,
             {m_server, RemotePath::join(m_directory, photo.name), photo.facts.size, photo.facts.modified}});
    }
    const QPointer<ThumbnailFiller> self(this);
    const quint64 ticket = m_ticket;
    // Only so many pictures read wait for the window's thread at once, whatever the directory's size.
    auto ahead = std::make_shared<QSemaphore>(kLookupsAhead);
    m_pool->start([self, ticket, lookups, cache = cache(), current = m_current, ahead] {
        for (const Lookup& lookup : lookups) {
            // A fill stopped meanwhile reads no further.
            do {
                if (current->load() != ticket)
                    return;
            } while (!ahead->tryAcquire(1, kLookupPollMs));
            const QImage image = cache->find(lookup.key);
            if (current->load() != ticket)
                return;
            QMetaObject::invokeMethod(self.data(), [self, ticket, index = lookup.index, image, ahead] {
                ahead->release();
                if (self)
                    self->lookedUp(ticket, index, image);
            });
        }
    });
}

void ThumbnailFiller::lookedUp(quint64 ticket, int index, const QImage& image) {
    if (ticket != m_ticket)
        return;
    if (!image.isNull()) {
        Q_EMIT tileReady(m_photos[index].name, image);
        settle(index);
        return;
    }
    m_waiting.append(index);
    feedLanes();
}

void ThumbnailFiller::prefer(const QStringList& names) {
    QSet<int> wanted;
    for (const QString& name : names) {
        if (const auto index = m_indexOf.constFind(name); index != m_indexOf.cend())
            wanted.insert(*index);
    }
    std::stable_partition(m_waiting.begin(), m_waiting.end(),
                          [&](int index) { return wanted.contains(index); });
}

void ThumbnailFiller::addLanes() {
    while (m_lanes.size() < OptionValues::thumbnailConnections()) {
        auto lane = std::make_shared<Lane>();
        lane->copy = new Inet(this);
        lane->copy->setObjectName(QStringLiteral("InetThumbnails%1").arg(m_lanes.size() + 1));
        const int number = int(m_lanes.size());
        connect(lane->copy, &Inet::StateChanged, this,
                [this, number](int state) { laneStateChanged(number, state); });
        m_copies.append(lane->copy);
        m_lanes.append(lane);
    }
}

void ThumbnailFiller::prepare() {
    if (!m_control.LoggedIn())
        return;
    addLanes();
    for (const std::shared_ptr<Lane>& lane : std::as_const(m_lanes)) {
        if (lane->retired || lane->copy->StillExecuting() || lane->copy->LoggedIn())
            continue;
        lane->copy->setUpLike(m_control);
        lane->copy->Execute(FtpCommand::open());
    }
}

void ThumbnailFiller::feedLanes() {
    // The bytes waiting for a decoder stay bounded: no more reads while as many as there are
    // connections wait.
    if (m_waiting.isEmpty() || m_decoding >= OptionValues::thumbnailConnections())
        return;
    const int wanted = OptionValues::thumbnailConnections();
    addLanes();
    for (int i = 0; i < wanted && !m_waiting.isEmpty(); ++i) {
        Lane& lane = *m_lanes[i];
        if (lane.index >= 0 || lane.retired || lane.copy->StillExecuting())
            continue;
        lane.index = m_waiting.takeFirst();
        const Photo& photo = m_photos[lane.index];
        lane.plan = std::make_shared<ThumbnailPlan>(photo.name, photo.facts.size);
        // Set up before each photo, so that a changed connection (a new login) is followed.
        lane.copy->setUpLike(m_control);
        startRead(i);
        // A photo settled without a read (too large, refused at once) leaves the lane free.
        if (lane.index < 0)
            --i;
    }
    if (std::all_of(m_lanes.cbegin(), m_lanes.cend(), [](const auto& lane) { return lane->retired; })) {
        // Not one connection logs in: the tiles say so.
        QString cause;
        for (const std::shared_ptr<Lane>& lane : std::as_const(m_lanes)) {
            if (cause.isEmpty())
                cause = lane->copy->ConnectCause();
        }
        const QString why = QStringLiteral("Could not connect: ") + cause;
        for (int index : std::exchange(m_waiting, {})) {
            Q_EMIT tileText(m_photos[index].name, why, true);
            settle(index);
        }
    }
}

void ThumbnailFiller::startRead(int number) {
    Lane& lane = *m_lanes[number];
    const int index = lane.index;
    if (lane.plan->tooLarge()) {
        lane.index = -1;
        Q_EMIT tileText(m_photos[index].name, lane.plan->kindText(), false);
        settle(index);
        return;
    }
    const auto read = lane.plan->next();
    try {
        lane.copy->Execute(FtpCommand::readRange(RemotePath::join(m_directory, m_photos[index].name),
                                                 read->offset, read->length));
    } catch (const AppError& error) {
        lane.index = -1;
        Q_EMIT tileText(m_photos[index].name, error.description(), true);
        settle(index);
    }
}

void ThumbnailFiller::laneStateChanged(int number, int state) {
    Lane& lane = *m_lanes[number];
    if (lane.copy->StillExecuting() || (state != kCompleted && state != kError && state != kDisconnected))
        return;
    if (lane.index < 0) {
        // Logged in ahead (prepare): the lane takes a photo if a fill waits for it.
        if (lane.copy->ConnectFailed())
            lane.retired = true;
        feedLanes();
        return;
    }
    if (lane.copy->ConnectFailed() && lane.copy->Unsettled()) {
        refuseIdentity(lane);
        return;
    }
    const int index = lane.index;
    if (lane.copy->ConnectFailed()) {
        // This server takes fewer connections: the others read the photo.
        lane.retired = true;
        lane.index = -1;
        m_waiting.prepend(index);
        feedLanes();
        return;
    }
    if (state != kCompleted) {
        lane.index = -1;
        Q_EMIT tileText(m_photos[index].name,
                        QStringLiteral("Could not be read: ") + lane.copy->ResponseInfo(), true);
        settle(index);
        feedLanes();
        return;
    }
    lane.plan->received(lane.copy->TakeReceivedData());
    if (lane.plan->next()) {
        startRead(number);
        return;
    }
    lane.index = -1;
    if (lane.plan->tooLarge()) {
        Q_EMIT tileText(m_photos[index].name, lane.plan->kindText(), false);
        settle(index);
    } else {
        decode(index, std::exchange(lane.plan, {}));
    }
    feedLanes();
}

void ThumbnailFiller::refuseIdentity(Lane& refused) {
    const UnsettledIdentity unsettled = *refused.copy->Unsettled();
    const QString why = QStringLiteral("Could not connect: ") + refused.copy->ConnectCause();
    // Not one more photo is asked of a server that does not show the identity the main control
    // trusts: every connection of the fill stops, and the tiles say why.
    QList<int> unread = std::exchange(m_waiting, {});
    QList<Inet*> reading;
    for (const std::shared_ptr<Lane>& lane : std::as_const(m_lanes)) {
        lane->retired = true;
        if (lane->index < 0)
            continue;
        unread.prepend(std::exchange(lane->index, -1));
        lane->plan.reset();
        if (lane->copy->StillExecuting())
            reading.append(lane->copy);
    }
    for (Inet* copy : std::as_const(reading))
        copy->Cancel();
    // The warning is the main control's, as its own connect would give it, and once a fill; shown
    // from the event loop, not from inside a connection's report.
    if (!std::exchange(m_warned, true)) {
        QTimer::singleShot(0, this, [control = QPointer<Inet>(&m_control), unsettled] {
            // The window may close while the warning is open: then nothing more is done.
            try {
                IdentitySettling::settle(
                    *control, unsettled, [control] { return !control; },
                    [control] {
                        if (!control)
                            throw OperationCancelled();
                    });
            } catch (const OperationCancelled&) {
            }
        });
    }
    for (int index : std::as_const(unread)) {
        Q_EMIT tileText(m_photos[index].name, why, true);
        settle(index);
    }
}

void ThumbnailFiller::decode(int index, std::shared_ptr<ThumbnailPlan> plan) {
    const Photo& photo = m_photos[index];
    const ThumbnailCache::Key key{m_server, RemotePath::join(m_directory, photo.name), photo.facts.size,
                                  photo.facts.modified};
    const QPointer<ThumbnailFiller> self(this);
    ++m_decoding;
    m_pool->start(
        [self, ticket = m_ticket, current = m_current, index, plan, key, area = m_area, cache = cache()] {
            const QImage image = plan->decode(area);
            if (!image.isNull())
                cache->store(key, image);
            if (current->load() != ticket)
                return;
            QMetaObject::invokeMethod(self.data(), [self, ticket, index, image] {
                if (!self || ticket != self->m_ticket)
                    return;
                --self->m_decoding;
                const QString& name = self->m_photos[index].name;
                if (image.isNull())
                    Q_EMIT self->tileText(name, QStringLiteral("Not a picture"), true);
                else
                    Q_EMIT self->tileReady(name, image);
                self->settle(index);
                self->feedLanes();
            });
        });
}

void ThumbnailFiller::settle(int) {
    if (--m_unsettled > 0)
        return;
    m_operation.reset();
    Q_EMIT finished();
}
