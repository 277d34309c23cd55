#pragma once

#include <QString>

// A loopback port that takes connections and never says a word: an FTP server that hangs before
// its greeting. The kernel completes the connections on the listening socket; nothing reads them.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool isListening() const { return m_fd >= 0; }
    int port() const { return m_port; }
    // The listening socket, for a fixture that answers on it.
    int socket() const { return m_fd; }
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};
