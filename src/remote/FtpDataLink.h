#pragma once

#include "remote/SocketWait.h"

#include <QByteArray>
#include <functional>
#include <sys/socket.h>

struct ssl_st;
struct ssl_session_st;

// One data connection of the kept FTP control (see FtpKeptControl): connected by us to the port the
// server named, in TLS when the control protects its data. Closed on destruction, whatever was left
// unread.
class FtpDataLink {
public:
    // `wait` and `stopped` and `seconds` are the session's: a cancel wakes every wait here too.
    FtpDataLink(SocketWait& wait, std::function<bool()> stopped, int seconds);
    ~FtpDataLink();
    FtpDataLink(const FtpDataLink&) = delete;
    FtpDataLink& operator=(const FtpDataLink&) = delete;

    // Starts connecting; connected() then waits for it.
    SocketWait::Result connect(const sockaddr_storage& address, socklen_t size);
    SocketWait::Result connected();
    // A TLS handshake that resumes `resume`, a session of the control's (servers may require that the
    // data connection proves it belongs to the control this way). The peer must show the control's
    // own certificate: the control settled the server's identity, the data connection must reach the
    // same.
    SocketWait::Result secure(ssl_st* control, ssl_session_st* resume);
    // The session this connection's TLS ended with when it can be resumed (a reference the caller
    // frees); null otherwise. Under TLS 1.3 a server may take each session once only, so the next
    // data connection resumes this one's.
    ssl_session_st* resumableSession() const;
    // Appends what arrives to `data` until it holds `wanted` bytes or the server ends the transfer
    // (`ended`). Never keeps more than `wanted`. With `watched` (a socket, else -1) it also returns,
    // `watchedReady`, as soon as that socket has something to read while no data is at hand.
    SocketWait::Result read(qint64 wanted, QByteArray* data, bool* ended, int watched = -1,
                            bool* watchedReady = nullptr);

private:
    SocketWait::Result waitFor(short events);

    SocketWait& m_wait;
    std::function<bool()> m_stopped;
    int m_seconds = 0;
    int m_fd = -1;
    ssl_st* m_ssl = nullptr;
};
