#pragma once

#include <QtGlobal>
#include <functional>
#include <mutex>
#include <vector>

class Inet;

// What the worker thread hands to the control. States and progress wait here until the control's
// thread collects them (on a timer while a command runs) or a result carries them along: waking
// that thread for each of them cost more than the whole transfer of a small file. Calls from the
// worker after the control is gone reach nothing.
class InetLink {
public:
    struct Report {
        quint64 job;
        int state; // 0: progress
        qint64 done;
        qint64 total;
    };

    explicit InetLink(Inet* owner) : m_owner(owner) {}

    void state(quint64 job, int state);
    // Replaces the job's progress still waiting: only the latest counts.
    void progress(quint64 job, qint64 done, qint64 total);
    // Queues `call` for the control's thread, behind the reports so far.
    void post(std::function<void(Inet&)> call);
    std::vector<Report> take();
    void detach();

private:
    std::mutex m_mutex;
    Inet* m_owner;
    std::vector<Report> m_reports;
};
