/*
 * Tests for how an operation holds an OperationSlot: a slot admits one operation at a time, and
 * cancel frees it at once while the cancelled frame is still suspended in its wait and unwinds
 * later. Each test queues actions with soon(), so they run inside a nested wait's event loop, the
 * way user input arrives. whenIdle, whenAllIdle and closeAfterOperation hold their effect until
 * every suspended frame has unwound, not merely until the slot is free.
 */
#include "ErrorCapture.h"
#include "Sandbox.h"
#include "platform/ErrorReport.h"
#include "platform/Operation.h"

#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {
// Runs `act` from the event loop, as a user's click arrives while an operation waits.
void soon(std::function<void()> act) {
    // A zero delay queues the call for the next time any event loop runs, which here is inside an
    // operation's waitUntil or pause; qApp as context drops the call if the application object is
    // gone.
    QTimer::singleShot(0, qApp, std::move(act));
}
} // namespace

class OperationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Refusal happens in the constructor, so neither the callback nor the statement after it runs,
    // and the first operation keeps the slot.
    void aSecondOperationIsRefusedBeforeItStarts() {
        OperationSlot slot;
        Operation first(slot);
        bool touched = false;
        QString description;
        QCOMPARE(errorNumberOf(
                     [&] {
                         // The callback is the one a cancel would invoke; it must stay untouched
                         // when construction throws StillExecuting.
                         Operation second(slot, [&] { touched = true; });
                         touched = true;
                     },
                     &description),
                 ErrorNumber::StillExecuting);
        QCOMPARE(description, QStringLiteral("Still executing last request"));
        QVERIFY(!touched);
        QVERIFY(slot.busy());
    }

    void cancelEndsTheWaitAndFreesTheSlotAtOnce() {
        OperationSlot slot;
        int stopped = 0;
        bool secondRan = false;
        bool idleRan = false;
        bool idleBeforeUnwound = false;
        // Queued before the wait starts, so it runs inside first.waitUntil's event loop.
        soon([&] {
            slot.cancel();
            // Registered while the cancelled frame is still suspended; idleBeforeUnwound records
            // whether the callback fired before that frame had finished unwinding.
            slot.whenIdle(this, [&] {
                idleRan = true;
                idleBeforeUnwound = slot.unwinding();
            });
            // The cancelled frame is still suspended below this one, yet a new operation may start.
            QVERIFY(!slot.busy());
            QVERIFY(slot.unwinding());
            // The second operation starts and finishes entirely inside the cancelled frame's
            // nested loop.
            Operation second(slot);
            second.pause(1);
            secondRan = true;
        });
        // guarded reports false because the wait ended by cancellation rather than by running to
        // the end.
        const bool completed = guarded(QStringLiteral("test"), QStringLiteral("wait"), [&] {
            Operation first(slot, [&] { ++stopped; });
            first.waitUntil([] { return false; }); // only a cancel ends it
        });
        QVERIFY(!completed);
        // The stop callback runs once, from the single cancel.
        QCOMPARE(stopped, 1);
        QVERIFY(secondRan);
        QVERIFY(!slot.unwinding());
        // QTRY_VERIFY keeps the event loop spinning, and the idle callback arrives only after the
        // first frame has returned.
        QTRY_VERIFY(idleRan);
        QVERIFY(!idleBeforeUnwound);
    }

    // Two slots with nested frames: b's wait runs inside a's, so whenAllIdle must wait for both
    // frames, not only the innermost.
    void cancelAllReachesEverySlotAndWhenAllIdleWaitsForEveryFrame() {
        OperationSlot a, b;
        bool ended = false;
        soon([&] {
            // b's operation runs inside a's wait; Exit arrives inside b's.
            soon([&] {
                // Called from inside b's wait, while a's wait is still below it on the stack.
                OperationSlot::cancelAll();
                OperationSlot::whenAllIdle(this, [&] { ended = true; });
            });
            try {
                Operation inner(b);
                inner.waitUntil([] { return false; });
            } catch (const OperationCancelled&) {
            }
            // b's frame has unwound here, but a's wait is still below, so the callback must not
            // have fired.
            QVERIFY(!ended); // a's frame is still on the stack
        });
        try {
            Operation outer(a);
            outer.waitUntil([] { return false; });
        } catch (const OperationCancelled&) {
        }
        QTRY_VERIFY(ended);
    }

    void aWindowClosedDuringItsOperationClosesAfterItUnwound_data() {
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("closed while the operation runs") << false;
        // Cancel frees the slot at once, but the operation's frame is still on the stack.
        QTest::newRow("closed after Cancel, before the operation returned") << true;
    }
    // Closer asks closeAfterOperation whether a close may go ahead; when it may, the close is
    // counted, and otherwise the filter swallows the event by returning true. The window stays
    // visible until the operation's frame has returned, then closes exactly once.
    void aWindowClosedDuringItsOperationClosesAfterItUnwound() {
        QFETCH(bool, cancelFirst);
        OperationSlot slot;
        QWidget window;
        window.show();
        int closes = 0;
        struct Closer : QObject {
            OperationSlot* slot;
            int* closes;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Close) {
                    auto* widget = static_cast<QWidget*>(watched);
                    if (closeAfterOperation(widget, *slot, static_cast<QCloseEvent*>(event)))
                        ++*closes;
                    else
                        return true;
                }
                return false;
            }
        } closer;
        closer.slot = &slot;
        closer.closes = &closes;
        window.installEventFilter(&closer);
        soon([&] {
            if (cancelFirst) {
                slot.cancel();
                QVERIFY(!slot.busy());
            }
            window.close();
        });
        bool stillThere = false;
        try {
            Operation operation(slot);
            operation.waitUntil([] { return false; });
        } catch (const OperationCancelled&) {
            // Caught inside the operation's frame, so a close that waits for the frame has not
            // happened yet.
            stillThere = window.isVisible(); // the close waits for this frame
        }
        QVERIFY(stillThere);
        // The held close is carried out only after the frame has returned to the test.
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(closes, 1);
    }
};

CORVALA_TEST_MAIN(OperationTest)
#include "tst_operation.moc"
