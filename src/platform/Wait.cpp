#include "platform/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace Wait {

void letEventsRun() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void whileTrue(const std::function<bool()>& busy) {
    if (!busy())
        return;
    // A periodic wake-up bounds the wait on a condition that no event announces.
    QTimer heartbeat;
    heartbeat.start(100);
    while (busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void forMilliseconds(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(milliseconds + 1);
    whileTrue([&] { return clock.elapsed() <= milliseconds; });
}

} // namespace Wait
