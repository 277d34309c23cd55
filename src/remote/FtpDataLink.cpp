/*
 * Runs one non-blocking data connection of the kept control: connect starts it, connected waits
 * until the socket is writable and checks SO_ERROR, secure may run TLS over the same socket, and
 * read fills a buffer. Every wait goes through the shared SocketWait with the session's stop check
 * and time limit, so each step returns that wait's result instead of blocking. The socket and the
 * TLS object are owned here and released by the destructor.
 */
#include "remote/FtpDataLink.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <unistd.h>

namespace {

using Result = SocketWait::Result;

// What a non-blocking TLS call asks for next; Failed when it cannot go on.
short tlsWants(SSL* ssl, int returned) {
    switch (SSL_get_error(ssl, returned)) {
    case SSL_ERROR_WANT_READ:
        return POLLIN;
    case SSL_ERROR_WANT_WRITE:
        return POLLOUT;
    default:
        return 0;
    }
}

} // namespace

FtpDataLink::FtpDataLink(SocketWait& wait, std::function<bool()> stopped, int seconds)
    : m_wait(wait), m_stopped(std::move(stopped)), m_seconds(seconds) {}

FtpDataLink::~FtpDataLink() {
    // No TLS close alert: the transfer is either over or given up, and the server must not be waited for.
    if (m_ssl)
        SSL_free(m_ssl);
    // Closed after SSL_free: SSL_set_fd only lends the descriptor to the TLS object, so it remains
    // this object's to close.
    if (m_fd >= 0)
        ::close(m_fd);
}

Result FtpDataLink::waitFor(short events) {
    return m_wait.wait(m_fd, events, m_stopped, m_seconds);
}

Result FtpDataLink::connect(const sockaddr_storage& address, socklen_t size) {
    m_fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Result::Failed;
    // A non-blocking connect usually reports EINPROGRESS; that counts as Ready here, and
    // connected() learns the outcome.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 || errno == EINPROGRESS)
        return Result::Ready;
    return Result::Failed;
}

Result FtpDataLink::connected() {
    const Result waited = waitFor(POLLOUT);
    if (waited != Result::Ready)
        return waited;
    int error = 0;
    socklen_t length = sizeof error;
    // A failed connect also makes the socket writable; SO_ERROR tells the two apart.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return Result::Failed;
    return Result::Ready;
}

Result FtpDataLink::secure(SSL* control, SSL_SESSION* resume) {
    m_ssl = SSL_new(SSL_get_SSL_CTX(control));
    if (!m_ssl)
        return Result::Failed;
    // The context is libcurl's: its tracing belongs to libcurl's own connections.
    SSL_set_msg_callback(m_ssl, nullptr);
    if (resume)
        SSL_set_session(m_ssl, resume);
    if (SSL_set_fd(m_ssl, m_fd) != 1)
        return Result::Failed;
    SSL_set_connect_state(m_ssl);
    // Each round retries the handshake after waiting for what OpenSSL asked for, reading or
    // writing.
    for (;;) {
        const int done = SSL_do_handshake(m_ssl);
        if (done == 1)
            break;
        const short wants = tlsWants(m_ssl, done);
        if (const Result waited = waitFor(wants); waited != Result::Ready)
            return waited;
    }
    X509* seen = SSL_get0_peer_certificate(m_ssl);
    X509* expected = SSL_get0_peer_certificate(control);
    // A certificate missing on either side fails just like a different one.
    if (!seen || !expected || X509_cmp(seen, expected) != 0)
        return Result::Failed;
    return Result::Ready;
}

SSL_SESSION* FtpDataLink::resumableSession() const {
    SSL_SESSION* session = m_ssl ? SSL_get1_session(m_ssl) : nullptr;
    // SSL_get1_session took a reference, so a session that cannot be resumed is freed here rather
    // than handed out.
    if (session && !SSL_SESSION_is_resumable(session)) {
        SSL_SESSION_free(session);
        return nullptr;
    }
    return session;
}

Result FtpDataLink::read(qint64 wanted, QByteArray* data, bool* ended, int watched, bool* watchedReady) {
    constexpr qint64 kChunk = 64 * 1024;
    *ended = false;
    if (watchedReady)
        *watchedReady = false;
    while (data->size() < wanted) {
        const qsizetype before = data->size();
        // Each round reads at most 64 KiB and never past wanted: with wanted 100000 and 70000
        // already held, room is 30000.
        const int room = int(qMin(kChunk, wanted - before));
        data->resize(before + room);
        short wants = POLLIN;
        qint64 got = 0;
        if (m_ssl) {
            got = SSL_read(m_ssl, data->data() + before, room);
            if (got <= 0) {
                wants = tlsWants(m_ssl, int(got));
                // Anything but "more to come" ends the transfer, a close without TLS's close alert
                // too; the control's final reply then says whether it was complete.
                if (wants == 0)
                    *ended = true;
                got = 0;
            }
        } else {
            got = ::recv(m_fd, data->data() + before, size_t(room), 0);
            if (got == 0)
                *ended = true;
            if (got < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    *ended = true;
                got = 0;
            }
        }
        // Shrinks the buffer back to what arrived, so the bytes opened up for the read never
        // remain as data.
        data->resize(before + qsizetype(got));
        if (*ended)
            return Result::Ready;
        if (got > 0)
            continue;
        // A wait comes only after a read found nothing. With a watched socket, dataReady false
        // means that socket woke the wait, not the data.
        bool dataReady = true;
        const Result waited =
            watched < 0 ? waitFor(wants)
                        : m_wait.waitEither(m_fd, wants, watched, POLLIN, m_stopped, m_seconds, &dataReady);
        if (waited != Result::Ready)
            return waited;
        if (!dataReady) {
            *watchedReady = true;
            return Result::Ready;
        }
    }
    return Result::Ready;
}
