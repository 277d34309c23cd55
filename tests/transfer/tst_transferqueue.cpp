// Transfers asked for while another runs in the transfer window: they wait in the progress panel's
// queue and run in turn; a removed entry never runs; Cancel empties the queue; other commands are
// still refused while a transfer runs.
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "TransferFixture.h"
#include "platform/MyMsgBox.h"
#include "platform/Settings.h"
#include "remote/Inet.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

namespace {
// Looks the queue list up by object name on every call, so the result is null if the window has no
// child called "lstXferQueue".
QListWidget* queueList(frmTransfer* w) {
    return w->findChild<QListWidget*>("lstXferQueue");
}

// Reads the row texts from top to bottom, so a comparison checks both which transfers wait and the
// order they will run in.
QStringList queueLines(frmTransfer* w) {
    QStringList lines;
    for (int i = 0; i < queueList(w)->count(); ++i)
        lines << queueList(w)->item(i)->text();
    return lines;
}

// Runs `then` once, the first time the window's control reports progress.
void onFirstProgress(frmTransfer* w, std::function<void()> then) {
    // The flag sits in a shared_ptr so every copy of the lambda sees one value. std::exchange sets
    // it and returns the old value, so only the first Progress call runs `then`; the connection
    // stays in place and later calls do nothing.
    auto done = std::make_shared<bool>(false);
    QObject::connect(&w->Inet1(), &Inet::Progress, w, [done, then](qint64, qint64) {
        if (!std::exchange(*done, true))
            then();
    });
}
} // namespace

class TransferQueueTest : public QObject {
    Q_OBJECT
    Sandbox m_box;

private Q_SLOTS:
    void init() { QFile::remove(Settings::filePath()); }

    void uploadsAskedDuringADownloadRunAfterIt() {
        FtpServer::Options options;
        // At 400,000 bytes a second the 900,000-byte download lasts a little over two seconds,
        // long enough for the uploads to be asked while it runs. logLines keeps the commands that
        // the RETR/STOR check reads at the end.
        options.throttleBytesPerSecond = 400'000;
        options.logLines = true;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        const QByteArray big(900'000, 'b');
        server->writeFile("big.bin", big);
        const QString local = m_box.makeDir("local");
        for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
            writeLocal(local + "/" + name, QByteArray("bytes of ") + name);
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        auto* panel = w->findChild<QWidget*>("picXfer");

        QStringList shown;
        // Everything in this callback runs inside the first Progress signal, so each step happens
        // while the download is still busy.
        onFirstProgress(w, [&] {
            // Asked while the download moves: each question now, then a line in the queue.
            for (const char* name : {"one.jpg", "two.jpg", "three.jpg"}) {
                selectEntries(lvLoc(w), {name});
                // Each upload asks a question first; the Yes is queued before the menu command so
                // the line reaches the queue only after that answer.
                dialogs.answer(MsgAnswer::Yes);
                trigger(w, "mnuLVLocUpload");
            }
            // Captured here, because the queue shrinks once "two.jpg" is removed and empties as
            // the uploads run.
            shown = queueLines(w);
            QVERIFY(queueList(w)->isVisible());
            QVERIFY(panel->height() > 0);
            // "two.jpg" is taken out before its turn.
            queueList(w)->setCurrentRow(1);
            w->findChild<QPushButton*>("cmdXferQueueRemove")->click();
            // Other commands keep to one operation at a time.
            dialogs.acceptAllMessages();
            selectEntries(lvRem(w), {"big.bin"});
            trigger(w, "mnuLVRemDelete");
            dialogs.acceptAllMessages(false);
        });
        selectEntries(lvRem(w), {"big.bin"});
        // The checks that follow have no waiting loop, so they rely on trigger returning only
        // after the download and the queued uploads have run.
        trigger(w, "mnuLVRemDownload");

        QCOMPARE(shown, (QStringList{"Upload one.jpg", "Upload two.jpg", "Upload three.jpg"}));
        QCOMPARE(readLocal(local + "/big.bin"), big);
        QCOMPARE(server->readFile("one.jpg"), "bytes of one.jpg");
        QCOMPARE(server->readFile("three.jpg"), "bytes of three.jpg");
        QVERIFY(!QFile::exists(server->path("two.jpg")));
        QVERIFY(QFile::exists(server->path("big.bin")));
        // Exactly one refusal is expected: the delete asked during the download.
        QVERIFY2(dialogs.messageTexts().filter("Still executing last request").size() == 1,
                 qPrintable(dialogs.messageTexts().join(" | ")));
        // In the order asked, each after the one before had ended.
        QStringList transfers;
        // Keeps only the RETR and STOR commands from the server's log, dropping listings and other
        // commands.
        for (const QString& line : server->receivedLines()) {
            if (line.startsWith("RETR ") || line.startsWith("STOR "))
                transfers << line;
        }
        QCOMPARE(transfers, (QStringList{"RETR /big.bin", "STOR /one.jpg", "STOR /three.jpg"}));
        // With the queue drained, both the list and the progress panel are hidden again.
        QVERIFY(!queueList(w)->isVisible());
        QVERIFY(!panel->isVisible());
        w->close();
    }

    void cancelEmptiesTheQueue() {
        FtpServer::Options options;
        // The same throttle keeps the download running long enough for the upload to be queued and
        // Cancel to be clicked during it.
        options.throttleBytesPerSecond = 400'000;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        server->writeFile("big.bin", QByteArray(900'000, 'b'));
        const QString local = m_box.makeDir("cancel");
        writeLocal(local + "/one.jpg", "one");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        onFirstProgress(w, [&] {
            selectEntries(lvLoc(w), {"one.jpg"});
            dialogs.answer(MsgAnswer::Yes);
            trigger(w, "mnuLVLocUpload");
            // One queued upload is in place before Cancel, so the count of 0 afterwards shows
            // Cancel removed it.
            QCOMPARE(queueList(w)->count(), 1);
            w->findChild<QPushButton*>("cmdXferCancel")->click();
        });
        selectEntries(lvRem(w), {"big.bin"});
        trigger(w, "mnuLVRemDownload");
        // Cancelling does not stop the control at once, so QTRY_VERIFY polls until StillExecuting
        // turns false.
        QTRY_VERIFY(!w->Inet1().StillExecuting());
        QCOMPARE(queueList(w)->count(), 0);
        // Neither transfer leaves a file behind: the queued upload never ran and the cancelled
        // download left no local copy.
        QVERIFY(!QFile::exists(server->path("one.jpg")));
        QVERIFY(!QFile::exists(local + "/big.bin"));
        w->close();
    }
};

CORVALA_TEST_MAIN(TransferQueueTest)
#include "tst_transferqueue.moc"
