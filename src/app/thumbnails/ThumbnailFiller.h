#pragma once

#include "remote/ListingParser.h"
#include "viewer/ThumbnailCache.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <memory>

class Inet;
class Operation;
class OperationSlot;
class ThumbnailPlan;

// Fills the thumbnails of one remote directory in the background: the disk cache first, then the
// photos it lacks over connections of their own to the main control's server (set up like it, with
// the identities its user trusted), so that the main control stays free for the user's commands.
// Files asked for by prefer() (the visible tiles) go first. A fill is an operation on its own slot:
// cancelling it (leaving the directory, Disconnect, Exit) stops every connection at once, and no
// later tile of it is delivered; nothing waits for it.
class ThumbnailFiller : public QObject {
    Q_OBJECT
public:
    struct Photo {
        QString name;
        RemoteFacts facts;
    };

    ThumbnailFiller(Inet& control, QObject* parent);
    ~ThumbnailFiller() override;

    // Starts filling `photos` of the absolute `directory` at `area`, after stopping a fill that
    // runs. `server` names the server in the cache's keys.
    void fill(const QString& server, const QString& directory, const QList<Photo>& photos, QSize area);
    // Logs in the connections that are not, so that a fill soon after (of the directory the main
    // control is about to list) finds them ready. Nothing is fetched.
    void prepare();
    // Moves these names to the front of what is still to be fetched (the visible tiles).
    void prefer(const QStringList& names);
    // Cancels the fill's operation (see above).
    void stop();
    bool busy() const;
    // Stops, and closes the connections' sessions (Disconnect).
    void closeConnections();

    OperationSlot& operations() const { return *m_slot; }
    // The connections made so far (beside the main control).
    const QList<Inet*>& connections() const { return m_copies; }
    // The disk cache in use; tests point it elsewhere.
    void setCache(ThumbnailCache* cache) { m_cache = cache; }

Q_SIGNALS:
    void tileReady(const QString& name, const QImage& image);
    // The tile shows a text instead: the file is too large to be read for it (its kind and size),
    // or it could not be read (why).
    void tileText(const QString& name, const QString& text, bool failed);
    // Every photo of the fill has its tile.
    void finished();

private:
    struct Lane;
    void startLookups();
    void lookedUp(quint64 ticket, int index, const QImage& image);
    void addLanes();
    void feedLanes();
    void laneStateChanged(int lane, int state);
    void startRead(int lane);
    // A connection met another identity than the main control trusts: the fill stops, with the
    // warning.
    void refuseIdentity(Lane& refused);
    void decode(int index, std::shared_ptr<ThumbnailPlan> plan);
    void settle(int index);
    void stopWork();
    void nextTicket();
    ThumbnailCache* cache() const;

    Inet& m_control;
    OperationSlot* m_slot;
    std::shared_ptr<Operation> m_operation;
    ThumbnailCache* m_cache = nullptr;
    QThreadPool* m_pool; // see the destructor
    QList<Inet*> m_copies;
    QList<std::shared_ptr<Lane>> m_lanes;

    quint64 m_ticket = 0;
    // The ticket as the cache's reader in the pool sees it.
    std::shared_ptr<std::atomic<quint64>> m_current = std::make_shared<std::atomic<quint64>>(0);
    QString m_server;
    QString m_directory;
    QList<Photo> m_photos;
    QSize m_area;
    QList<int> m_waiting; // indexes to fetch, the next first
    QHash<QString, int> m_indexOf;
    int m_unsettled = 0;
    int m_decoding = 0;    // photos of this fill whose bytes wait for or are in a decoder
    bool m_warned = false; // this fill showed the warning of a changed identity
};
