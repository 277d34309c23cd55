#pragma once

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Named pipes put where the program expects files. Opening one to read waits for a writer; a reader
// still waiting after `patience` is let go (the pipes are opened for writing and closed again, over
// and over, until the end), so that a test that would hang ends instead, and waited() says so.
//
//     WaitingPipes pipes({entry});
//     QVERIFY(pipes.made());
//     ... the program looks at `entry` ...
//     QVERIFY(!pipes.waited());
class WaitingPipes {
public:
    explicit WaitingPipes(const QStringList& paths, int patienceMs = 10000);
    ~WaitingPipes();
    WaitingPipes(const WaitingPipes&) = delete;
    WaitingPipes& operator=(const WaitingPipes&) = delete;

    // Every path is a pipe now (what stood there was removed).
    bool made() const { return m_made; }
    // A reader had to be let go.
    bool waited() const { return m_waited.load(); }

private:
    void watch(int patienceMs);

    QStringList m_paths;
    bool m_made = true;
    std::atomic<bool> m_waited = false;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_watch;
};
