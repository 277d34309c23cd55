/*
 * Turns each given path into a named pipe, after unlinking whatever stood there, and starts a
 * thread that waits out the patience period and then keeps opening every pipe for writing and
 * closing it until stopped. The destructor sets the stop flag under the mutex, wakes the thread
 * and joins it.
 */
#include "WaitingPipes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WaitingPipes::WaitingPipes(const QStringList& paths, int patienceMs) : m_paths(paths) {
    for (const QString& path : paths) {
        const QByteArray native = QFile::encodeName(path);
        ::unlink(native.constData());
        // The && short-circuits: after one mkfifo fails, later paths are only unlinked, not made,
        // and m_made stays false.
        m_made = m_made && ::mkfifo(native.constData(), 0600) == 0;
    }
    m_watch = std::thread([this, patienceMs] { watch(patienceMs); });
}

WaitingPipes::~WaitingPipes() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_watch.join();
}

void WaitingPipes::watch(int patienceMs) {
    std::unique_lock lock(m_mutex);
    // Returns without touching the pipes if the destructor stops the thread within the patience
    // period.
    if (m_stop.wait_for(lock, std::chrono::milliseconds(patienceMs), [this] { return m_stopping; }))
        return;
    do {
        for (const QString& path : std::as_const(m_paths)) {
            // Without blocking, this opens only while a reader is there; its closing lets the reader go.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_waited.store(true);
                ::close(fd);
            }
        }
    } while (!m_stop.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopping; }));
}
