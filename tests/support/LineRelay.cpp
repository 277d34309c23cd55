/*
 * Runs a loopback relay between a test's client and a local server, handing each accepted
 * connection on to serverPort. One background thread polls every socket and moves at most one
 * chunk per direction at a time. It holds each chunk for delayMs, limits reads to bytesPerSecond,
 * and breaks connections on request or after a byte count. Other threads reach the relay thread
 * only through a wake pipe ('c' cuts the open and stalled links, 's' stops the thread) and the
 * members m_cuts, m_cutOnSend and m_carried. A cut closes the server's side at once but lets the
 * client read what had already been sent to it.
 */
#include "LineRelay.h"

#include <QByteArray>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The largest single read from a socket; a direction never holds more than this pending.
constexpr qsizetype kChunk = 64 * 1024;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    return address;
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One way of a connection: what was read from `from` and not yet written to `to`.
struct Direction {
    int from = -1;
    int to = -1;
    // Holds at most one read's bytes, because a direction reads again only once this is empty.
    QByteArray pending;
    std::chrono::steady_clock::time_point due; // when `pending` may go on
    bool ended = false;                        // `from` said it sends no more
};

struct Link {
    enum class State {
        Open,
        Stalled,  // passes nothing on; ends when the client closes it
        Draining, // cut: the server's side closed, the client's reads to its end what had passed
        Gone,
    };
    Direction up;   // client to server
    Direction down; // server to client
    // Bytes sent in either direction of this link; compared against cutAfterBytes and
    // stallAfterBytes.
    qint64 carried = 0;
    State state = State::Open;

    int client() const { return up.from; }
    // up.from and up.to are the same two sockets as down.to and down.from, so closing up's pair
    // closes each socket once. cut() sets up.to to -1 so that the server socket it closed is not
    // closed a second time here.
    ~Link() {
        for (int fd : {up.from, up.to}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    // Stalled and Draining links end only by turning Gone. An open link ends once both ways have
    // seen end of stream and passed all their bytes on.
    bool finished() const {
        return state == State::Gone || (state == State::Open && up.ended && down.ended &&
                                        up.pending.isEmpty() && down.pending.isEmpty());
    }
    // The line breaks here: the server's side goes at once; the client gets what was sent to it,
    // then the end (a close now would throw away what its system had not yet handed on).
    void cut() {
        ::close(up.to);
        // Both directions shared the server socket just closed.
        up.to = down.from = -1;
        ::shutdown(client(), SHUT_WR);
        state = State::Draining;
    }
};

} // namespace

// On any failure the constructor returns before setting m_listener or m_port and before starting
// the thread.
LineRelay::LineRelay(int serverPort, Options options) : m_serverPort(serverPort), m_options(options) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_listener = fd;
    m_port = ntohs(address.sin_port);
    // The thread starts last, once the listener and the wake pipe exist, because run() polls both.
    m_thread = std::thread([this] { run(); });
}

// Only queues the request. The relay thread performs the cut when its poll wakes, so links may
// still carry data briefly after this returns.
void LineRelay::cut() {
    const char cut = 'c';
    (void)!::write(m_wake[1], &cut, 1);
}

// Stops the thread through the pipe instead of closing sockets under it; the descriptors are
// closed only after the join.
LineRelay::~LineRelay() {
    if (m_thread.joinable()) {
        const char stop = 's';
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_listener, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void LineRelay::run() {
    using Clock = std::chrono::steady_clock;
    // A std::list keeps each Link's address fixed while links are appended during a round, so the
    // pointers stored in `ways` stay valid.
    std::list<Link> links;
    // A bucket of at most a tenth of a second's bytes: a quiet moment saves up no burst.
    const double rate = double(m_options.bytesPerSecond);
    double tokens = rate / 10;
    Clock::time_point refilled = Clock::now();

    for (;;) {
        int timeout = -1;
        bool mayRead = true;
        if (rate > 0) {
            const Clock::time_point now = Clock::now();
            tokens =
                std::min(rate / 10, tokens + rate * std::chrono::duration<double>(now - refilled).count());
            refilled = now;
            // A rate of 0 turns throttling off. A read takes its whole size from the bucket and
            // may drive it negative; while it is at or below zero nothing is read, and poll waits
            // until the debt is repaid. Example: at 100000 bytes a second, the full bucket of
            // 10000 minus a 65536-byte read leaves -55536, a wait of 556 ms. Sends are not
            // limited.
            if (tokens <= 0) {
                mayRead = false;
                timeout = std::max(1, int(-tokens * 1000 / rate) + 1);
            }
        }
        const Clock::time_point now = Clock::now();
        // The first two slots are the wake pipe and the listener; each later slot i pairs with
        // ways[i - 2].
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        std::vector<std::pair<Link*, Direction*>> ways;
        for (Link& link : links) {
            switch (link.state) {
            case Link::State::Open:
                for (Direction* way : {&link.up, &link.down}) {
                    // A chunk that is not yet due is not watched. Its due time bounds the poll
                    // timeout, rounded up so that poll does not wake before it.
                    if (!way->pending.isEmpty() && way->due > now) {
                        const int wait =
                            int(std::chrono::ceil<std::chrono::milliseconds>(way->due - now).count());
                        timeout = timeout < 0 ? wait : std::min(timeout, wait);
                        continue;
                    }
                    // A direction either writes its pending chunk or reads a new one, never both,
                    // so a slow receiver holds back its sender.
                    if (!way->pending.isEmpty())
                        watched.push_back({way->to, POLLOUT, 0});
                    else if (!way->ended && mayRead)
                        watched.push_back({way->from, POLLIN, 0});
                    else
                        continue;
                    ways.emplace_back(&link, way);
                }
                break;
            case Link::State::Stalled:
                // A stalled link reads and sends nothing; it only waits for the client to hang up.
                watched.push_back({link.client(), POLLRDHUP, 0});
                ways.emplace_back(&link, nullptr);
                break;
            case Link::State::Draining:
                watched.push_back({link.client(), POLLIN, 0});
                ways.emplace_back(&link, nullptr);
                break;
            case Link::State::Gone:
                break;
            }
        }
        if (::poll(watched.data(), nfds_t(watched.size()), timeout) < 0 && errno != EINTR)
            return;
        // The wake pipe is handled first, and the round restarts because a cut changed the states
        // the watch list was built from. A failed read or an 's' anywhere in the batch ends the
        // thread, and leaving destroys `links`, which closes every socket.
        if (watched[0].revents) {
            char asked[16];
            const ssize_t got = ::read(m_wake[0], asked, sizeof asked);
            if (got <= 0 || std::memchr(asked, 's', size_t(got)))
                return;
            for (Link& link : links) {
                if (link.state == Link::State::Open || link.state == Link::State::Stalled)
                    link.cut();
            }
            m_cuts.store(1);
            continue;
        }
        if (watched[1].revents & POLLIN) {
            // The connect to the server blocks. If it fails, both sockets are closed, so the
            // client sees its connection end at once.
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client < 0 ? -1 : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = loopback(m_serverPort);
            if (server >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                setNonBlocking(client);
                setNonBlocking(server);
                Link& link = links.emplace_back();
                link.up.from = link.down.to = client;
                link.up.to = link.down.from = server;
            } else {
                for (int fd : {client, server}) {
                    if (fd >= 0)
                        ::close(fd);
                }
            }
        }
        // Links accepted above were not polled in this round, so they have no slot here and wait
        // for the next round.
        for (size_t i = 2; i < watched.size(); ++i) {
            const short events = watched[i].revents;
            auto [link, way] = ways[i - 2];
            if (!events || link->state == Link::State::Gone)
                continue;
            // Once the client hangs up, the stalled link turns Gone and any bytes it still held
            // are dropped.
            if (link->state == Link::State::Stalled) {
                if (events & (POLLRDHUP | POLLHUP | POLLERR))
                    link->state = Link::State::Gone;
                continue;
            }
            if (link->state == Link::State::Draining) {
                // Draining discards whatever the client still sends until it closes or fails.
                char ignored[kChunk];
                const ssize_t got = ::recv(link->client(), ignored, sizeof ignored, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                    link->state = Link::State::Gone;
                continue;
            }
            // m_cutOnSend is taken by the first client-to-server chunk that is about to go out, so
            // the server never receives that chunk.
            if (way == &link->up && !way->pending.isEmpty() && m_cutOnSend.exchange(false)) {
                m_cuts.store(1);
                link->cut();
                continue;
            }
            if (!way->pending.isEmpty()) {
                // A partial send leaves the rest pending for a later round.
                const ssize_t sent = ::send(way->to, way->pending.constData(), size_t(way->pending.size()),
                                            MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                    link->state = Link::State::Gone;
                    continue;
                }
                if (sent <= 0)
                    continue;
                way->pending.remove(0, sent);
                link->carried += sent;
                m_carried += sent;
                // Only the first link to reach a threshold is cut or stalled, since m_cuts is 1
                // from then on. When both thresholds are set, the cut is checked first.
                if (m_cuts.load() == 0 && m_options.cutAfterBytes > 0 &&
                    link->carried >= m_options.cutAfterBytes) {
                    m_cuts.store(1);
                    link->cut();
                } else if (m_cuts.load() == 0 && m_options.stallAfterBytes > 0 &&
                           link->carried >= m_options.stallAfterBytes) {
                    m_cuts.store(1);
                    link->state = Link::State::Stalled;
                }
            } else {
                QByteArray chunk(kChunk, Qt::Uninitialized);
                const ssize_t got = ::recv(way->from, chunk.data(), size_t(chunk.size()), MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                    way->ended = true;
                } else if (got > 0) {
                    chunk.truncate(got);
                    // The chunk waits delayMs before it may be sent, so each direction adds that
                    // delay to the data it carries.
                    way->pending = chunk;
                    way->due = Clock::now() + std::chrono::milliseconds(m_options.delayMs);
                    tokens -= double(got);
                }
            }
            // Once a direction has ended and delivered everything, its end is passed on as a
            // half-close. An ended, empty direction is not watched again.
            if (way->ended && way->pending.isEmpty())
                ::shutdown(way->to, SHUT_WR);
        }
        // Removing a link runs its destructor, which closes the sockets it still holds.
        links.remove_if([](const Link& link) { return link.finished(); });
    }
}
