/*
 * A detached std::thread runs posted jobs in order from a Shared block it co-owns, so the block
 * outlives the JobThread when stop() gives up waiting. post() appends and wakes the thread; stop()
 * sets stopping and waits on finished.
 */
#include "remote/JobThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct JobThread::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    bool done = false;
};

JobThread::JobThread() : m_shared(std::make_shared<Shared>()) {
    std::thread([shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
            // The loop breaks only when the queue is empty, so jobs posted before stop() still
            // run.
            if (shared->jobs.empty())
                break;
            std::function<void()> job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            // The lock is released while a job runs so post() and stop() never wait for it.
            lock.unlock();
            job();
            job = nullptr; // what the job captured is released on this thread
            lock.lock();
        }
        shared->done = true;
        shared->finished.notify_all();
    }).detach();
}

JobThread::~JobThread() {
    stop(std::chrono::seconds(5));
}

void JobThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back(std::move(job));
    }
    m_shared->wake.notify_one();
}

void JobThread::stop(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->wake.notify_one();
    // On timeout this returns with done still false; the thread keeps running on its own reference
    // to Shared.
    m_shared->finished.wait_for(lock, limit, [&] { return m_shared->done; });
}
