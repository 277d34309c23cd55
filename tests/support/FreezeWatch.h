#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <algorithm>

// How long the event loop went without running, from construction on: a window that stops
// answering while an operation waits shows as a long gap.
class FreezeWatch : public QObject {
public:
    FreezeWatch() {
        m_clock.start();
        m_tick.setInterval(20);
        connect(&m_tick, &QTimer::timeout, this, [this] { note(); });
        m_tick.start();
    }
    // The longest time in milliseconds between two turns of the event loop so far.
    qint64 longestGap() {
        note();
        return m_longest;
    }

private:
    void note() {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// A user's menu opens within two seconds, and closes again.
inline bool menuOpens(QMenu* menu) {
    if (!menu)
        return false;
    menu->popup(QPoint(20, 20));
    const bool shown = QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000);
    menu->close();
    return shown;
}
