#include "remote/SocketWait.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

SocketWait::SocketWait() : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SocketWait::~SocketWait() {
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void SocketWait::wake() {
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

SocketWait::Result SocketWait::wait(int fd, short events, const std::function<bool()>& stopped, int seconds) {
    bool first = true;
    return waitEither(fd, events, -1, 0, stopped, seconds, &first);
}

SocketWait::Result SocketWait::waitEither(int fd, short events, int other, short otherEvents,
                                          const std::function<bool()>& stopped, int seconds, bool* first) {
    const QDeadlineTimer deadline =
        seconds > 0 ? QDeadlineTimer(qint64(seconds) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
    for (;;) {
        // Drained before the look at `stopped`: a cancel after the look still finds the wake-up.
        std::uint64_t count = 0;
        if (m_wakeFd >= 0)
            (void)!::read(m_wakeFd, &count, sizeof count);
        if (stopped())
            return Result::Cancelled;
        if (deadline.hasExpired())
            return Result::TimedOut;
        // A negative descriptor is left out by poll().
        pollfd fds[3] = {{fd, events, 0}, {other, otherEvents, 0}, {m_wakeFd, POLLIN, 0}};
        const qint64 left = deadline.remainingTime(); // -1: forever
        // Without an eventfd (none left in the process) the wait looks at `stopped` ten times a second.
        const int slice = m_wakeFd >= 0 ? 60'000 : 100;
        const int timeout = left < 0 ? slice : int(qMin<qint64>(left, slice));
        const int ready = ::poll(fds, 3, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Result::Failed;
        }
        if (fds[0].revents != 0 || fds[1].revents != 0) {
            *first = fds[0].revents != 0;
            return Result::Ready;
        }
    }
}
