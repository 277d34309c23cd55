#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

// Every operation that waits while the user may press anything (a connect, a listing, a transfer,
// a catalogue run, a directory search) runs as an Operation on a slot: one slot for each thing
// that can do one operation at a time (an FTP control, a directory walk).
//
// - A second operation on a busy slot is refused before it touches anything.
// - Cancel works at any moment and frees the slot at once, so that a new operation may start even
//   while the cancelled one's frame is still suspended below it; the cancelled operation's wait
//   ends by throwing OperationCancelled as soon as its frame runs again, which error traps let
//   pass silently, so its later steps never touch anything.
// - Waits only ever wait for the operation's own work (a worker thread, a timer) or for a cancel,
//   never for something that only an outer, suspended frame could do.
// - What must not run while an operation's frame is on the stack (closing a window, ending the
//   program) is deferred with whenIdle() until the operation has unwound.

// Thrown out of a cancelled operation's wait. Not an error: nothing is reported.
struct OperationCancelled {};

class Operation;
class QCloseEvent;
class QWidget;

class OperationSlot : public QObject {
    Q_OBJECT
public:
    explicit OperationSlot(QObject* parent = nullptr);
    ~OperationSlot() override;

    // An operation that was not cancelled holds the slot.
    bool busy() const { return m_running != nullptr; }
    // Some operation's frame, cancelled or not, is still on the stack.
    bool unwinding() const { return m_alive > 0; }
    // Cancels the running operation, if any.
    void cancel();
    // Runs `then` from the event loop once no operation's frame of this slot is left on the stack
    // (soon when there is none); dropped when `context` is gone by then.
    void whenIdle(QObject* context, std::function<void()> then);

    // Every slot of the program: cancels every running operation.
    static void cancelAll();
    static bool anyUnwinding();
    // Runs `then` from the event loop once no operation's frame is left anywhere.
    static void whenAllIdle(QObject* context, std::function<void()> then);

Q_SIGNALS:
    void idle();

private:
    friend class Operation;
    class QCloseEvent;
    class QWidget;
    void released(Operation* operation);
    void ended();

    Operation* m_running = nullptr;
    int m_alive = 0;
};

class Operation {
public:
    // Takes the slot; refused with 35764 "Still executing last request" while another operation
    // holds it. `onCancel` is called once when the operation is cancelled (it stops the work the
    // operation waits for, such as the FTP control's command).
    explicit Operation(OperationSlot& slot, std::function<void()> onCancel = {});
    ~Operation();

    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    bool cancelled() const { return m_cancelled; }
    void cancel();
    // Throws OperationCancelled when the operation was cancelled.
    void check() const;
    // Lets window events run until `done` holds. Throws OperationCancelled once cancelled.
    void waitUntil(const std::function<bool()>& done);
    // Lets window events run for the given time (monotonic clock); cancellable like waitUntil.
    void pause(int milliseconds);
    // Lets pending window events run once (a walk between its steps); cancellable.
    void letEventsRun();

private:
    friend class OperationSlot;
    QPointer<OperationSlot> m_slot;
    std::function<void()> m_onCancel;
    bool m_cancelled = false;
};

// For a window's closeEvent: while an operation of `slot` is still on the stack, cancels it,
// ignores this close and closes the window again once the operation has unwound (its close steps
// then run as usual). Returns true when the close may go on now.
bool closeAfterOperation(QWidget* window, OperationSlot& slot, QCloseEvent* event);
