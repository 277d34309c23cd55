/*
 * Keeps the worker's state and progress reports in one mutex-guarded queue until the control's
 * thread collects them, either pulled by take() or handed over by post() just before a queued
 * call. After detach(), post() queues nothing.
 */
#include "remote/InetLink.h"

#include "remote/Inet.h"

#include <QMetaObject>
#include <QPointer>

void InetLink::state(quint64 job, int state) {
    std::lock_guard lock(m_mutex);
    m_reports.push_back({job, state, 0, 0});
}

void InetLink::progress(quint64 job, qint64 done, qint64 total) {
    std::lock_guard lock(m_mutex);
    // Back-to-back progress for one job merges into a single report: job 7 at 100/500, then
    // 300/500, leaves only job 7 at 300/500. A state report in between keeps both.
    if (!m_reports.empty() && m_reports.back().state == 0 && m_reports.back().job == job)
        m_reports.back() = {job, 0, done, total};
    else
        m_reports.push_back({job, 0, done, total});
}

void InetLink::post(std::function<void(Inet&)> call) {
    std::lock_guard lock(m_mutex);
    if (!m_owner)
        return;
    Inet* owner = m_owner;
    QMetaObject::invokeMethod(
        owner,
        [owner, reports = std::exchange(m_reports, {}), call = std::move(call)] {
            // deliver() may end with the control destroyed, so the guard keeps call from running
            // on it.
            const QPointer<Inet> alive(owner);
            owner->deliver(reports);
            if (alive)
                call(*owner);
        },
        Qt::QueuedConnection);
}

std::vector<InetLink::Report> InetLink::take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_reports, {});
}

void InetLink::detach() {
    std::lock_guard lock(m_mutex);
    m_owner = nullptr;
}
