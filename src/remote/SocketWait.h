#pragma once

#include <functional>

// Waits for one socket of a session's own FTP connections (the kept control, a data connection) on
// the session's worker. A cancel from any thread wakes the wait at once; every wait ends after the
// job's time-out.
class SocketWait {
public:
    enum class Result { Ready, Cancelled, TimedOut, Failed };

    SocketWait();
    ~SocketWait();
    SocketWait(const SocketWait&) = delete;
    SocketWait& operator=(const SocketWait&) = delete;

    // Any thread: the wait under way, or the next one, looks at `stopped` again.
    void wake();

    // Until `fd` is ready for `events` (POLLIN, POLLOUT; an error or hang-up counts as ready),
    // `stopped` says yes, or `seconds` pass (0: no limit).
    Result wait(int fd, short events, const std::function<bool()>& stopped, int seconds);
    // The same for two sockets at once: `*first` says whether `fd` (rather than `other`) is ready.
    Result waitEither(int fd, short events, int other, short otherEvents,
                      const std::function<bool()>& stopped, int seconds, bool* first);

private:
    int m_wakeFd = -1;
};
