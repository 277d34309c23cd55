#pragma once

#include <chrono>
#include <functional>
#include <memory>

// One worker thread that runs posted jobs in order.
class JobThread {
public:
    JobThread();
    // Stops after the running job; see stop().
    ~JobThread();

    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void post(std::function<void()> job);

    // Runs the jobs already posted, then ends the thread. Waits at most `limit`: a thread still busy
    // then (a server that never answers) is left to finish on its own, owning what its jobs hold.
    void stop(std::chrono::milliseconds limit);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
