#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

// A line between the client and a server on loopback that behaves like a poor real one: it passes
// every byte of every connection on to the server's port and back, at most so many bytes a second
// (both ways together), and may cut, or hang, the first connection that carried so many bytes, as
// a line that breaks does, or hold back every chunk a while. For servers that cannot slow or cut
// their own transfers (sshd).
//
//     LineRelay::Options options;
//     options.cutAfterBytes = 1'000'000;
//     LineRelay relay(server->port(), options);
//     inet.setRemoteHost("sftp://127.0.0.1:" + QString::number(relay.port()));
class LineRelay {
public:
    struct Options {
        qint64 bytesPerSecond = 0; // 0: as fast as it goes
        qint64 cutAfterBytes = 0;  // 0: never; else once, the first connection to reach it
        // 0: never; else the first connection to carry so many bytes passes nothing more on, until
        // the client closes it (what a Cancel in the middle of a transfer needs to be certain of).
        qint64 stallAfterBytes = 0;
        // Every chunk waits this long before it is passed on: a line with that much delay.
        int delayMs = 0;
    };

    LineRelay(int serverPort, Options options);
    ~LineRelay();
    LineRelay(const LineRelay&) = delete;
    LineRelay& operator=(const LineRelay&) = delete;

    bool isListening() const { return m_listener >= 0; }
    int port() const { return m_port; }
    // Connections cut, or hung, so far (0 or 1).
    int cuts() const { return m_cuts.load(); }
    // Cuts every connection now (a hung one too), as a line that breaks. Returns at once.
    void cut();
    // The line breaks unnoticed: the next bytes a client sends are lost, and the connection that
    // carried them is cut (the server never sees the request). Returns at once.
    void cutWhenTheClientSends() { m_cutOnSend.store(true); }
    // Bytes passed on so far, both ways, all connections: what went over the line.
    qint64 carried() const { return m_carried.load(); }

private:
    void run();

    int m_serverPort;
    Options m_options;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1}; // wakes the thread: 'c' to cut, 's' to stop
    std::atomic<int> m_cuts{0};
    std::atomic<bool> m_cutOnSend{false};
    std::atomic<qint64> m_carried{0};
    std::thread m_thread;
};
