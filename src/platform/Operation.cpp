/*
 * Lets one operation at a time run per slot and defers work until operations have unwound. Every
 * slot is kept in a program-wide list. Each slot counts the live frames of its operations in
 * m_alive and points at its uncancelled one in m_running. An Operation raises the count when it is
 * built and lowers it when it is destroyed. When the last frame ends, a queued call emits idle()
 * and runs the program-wide waiters.
 */
#include "platform/Operation.h"

#include "platform/AppError.h"
#include "platform/Wait.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

QList<OperationSlot*>& allSlots() {
    static QList<OperationSlot*> slots;
    return slots;
}

struct IdleWaiter {
    QPointer<QObject> context;
    std::function<void()> then;
};

QList<IdleWaiter>& allIdleWaiters() {
    static QList<IdleWaiter> waiters;
    return waiters;
}

// Runs the waiters for the whole program once nothing runs; called from the event loop.
void runAllIdleWaiters() {
    if (OperationSlot::anyUnwinding())
        return;
    // The list is taken before any waiter runs, so a waiter added during the run waits for the
    // next idle.
    const QList<IdleWaiter> waiters = std::exchange(allIdleWaiters(), {});
    for (const IdleWaiter& waiter : waiters) {
        if (waiter.context)
            waiter.then();
    }
}

} // namespace

OperationSlot::OperationSlot(QObject* parent) : QObject(parent) {
    allSlots().append(this);
}

// The operation is only flagged, not cancelled, so its onCancel is not called during the slot's
// destruction.
OperationSlot::~OperationSlot() {
    allSlots().removeOne(this);
    // An operation still on the stack must not reach a freed slot, nor what owned it; it ends as
    // cancelled without calling back.
    if (m_running)
        m_running->m_cancelled = true;
}

void OperationSlot::cancel() {
    if (m_running)
        m_running->cancel();
}

void OperationSlot::whenIdle(QObject* context, std::function<void()> then) {
    QPointer<QObject> guard(context);
    auto run = [guard, then = std::move(then)] {
        if (guard)
            then();
    };
    if (!unwinding()) {
        // Always from the event loop, so that the caller's own frame has returned first.
        QTimer::singleShot(0, context, run);
        return;
    }
    // The single-shot connection runs `then` once, on the next idle() this slot emits.
    connect(this, &OperationSlot::idle, context, run, Qt::SingleShotConnection);
}

void OperationSlot::cancelAll() {
    for (OperationSlot* slot : allSlots())
        slot->cancel();
}

bool OperationSlot::anyUnwinding() {
    return std::any_of(allSlots().cbegin(), allSlots().cend(),
                       [](const OperationSlot* slot) { return slot->unwinding(); });
}

void OperationSlot::whenAllIdle(QObject* context, std::function<void()> then) {
    allIdleWaiters().append({context, std::move(then)});
    if (!anyUnwinding())
        QTimer::singleShot(0, context, &runAllIdleWaiters);
}

void OperationSlot::released(Operation* operation) {
    if (m_running == operation)
        m_running = nullptr;
}

void OperationSlot::ended() {
    // A cancelled operation still counts while its frame lives, so only the last frame to end
    // triggers idle.
    --m_alive;
    if (m_alive > 0)
        return;
    // Queued: the operation's frame unwinds fully before anything deferred to it runs.
    QTimer::singleShot(0, this, [this] {
        // A new operation may have started before the queued call ran; idle then waits for that
        // one too.
        if (unwinding())
            return;
        Q_EMIT idle();
        runAllIdleWaiters();
    });
}

Operation::Operation(OperationSlot& slot, std::function<void()> onCancel)
    : m_slot(&slot), m_onCancel(std::move(onCancel)) {
    // busy() ignores cancelled operations, so a new one may start while a cancelled frame is still
    // below it.
    if (slot.busy())
        throw AppError(ErrorNumber::StillExecuting, QStringLiteral("Still executing last request"));
    slot.m_running = this;
    ++slot.m_alive;
}

Operation::~Operation() {
    // m_slot is a QPointer, so a destroyed slot is skipped.
    if (m_slot) {
        m_slot->released(this);
        m_slot->ended();
    }
}

void Operation::cancel() {
    if (m_cancelled)
        return;
    // The flag is set before onCancel runs, so a nested cancel returns at once.
    m_cancelled = true;
    if (m_slot)
        m_slot->released(this);
    if (m_onCancel)
        m_onCancel();
}

void Operation::check() const {
    if (m_cancelled)
        throw OperationCancelled{};
}

void Operation::waitUntil(const std::function<bool()>& done) {
    check();
    Wait::whileTrue([&] { return !m_cancelled && !done(); });
    check();
}

void Operation::pause(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    // The single-shot timer puts an event in the loop just after the time is up.
    deadline.start(milliseconds + 1);
    waitUntil([&] { return clock.elapsed() > milliseconds; });
}

void Operation::letEventsRun() {
    check();
    Wait::letEventsRun();
    check();
}

// Returns true only when nothing of the slot is on the stack.
bool closeAfterOperation(QWidget* window, OperationSlot& slot, QCloseEvent* event) {
    if (!slot.unwinding())
        return true;
    slot.cancel();
    event->ignore();
    slot.whenIdle(window, [window] { window->close(); });
    return false;
}
