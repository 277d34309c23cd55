#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Runs `act` once from the event loop as soon as `ready` holds: what a user does while an
// operation waits (the test's own frame is suspended below that operation). Ends with `context`.
inline void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> act) {
    auto* poll = new QTimer(context);
    poll->start(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready = std::move(ready), act = std::move(act)] {
        if (!ready())
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
}
