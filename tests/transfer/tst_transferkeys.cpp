// The transfer window from the keyboard: the keys of both lists, Escape, the link labels by Tab,
// and the local list following the disk, against a real server and real local files.
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "TransferFixture.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "transfer/LocalPane.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {
// Looks up one of the window's two lists by object name ("lvLoc" or "lvRem"); findChild gives null
// if no child has that name, and the callers use the result without checking it.
QTreeWidget* list(frmTransfer* w, const char* name) {
    return w->findChild<QTreeWidget*>(name);
}

// selectEntries leaves only this entry selected and current, and the focus then goes to the list,
// so the key that follows reaches it the way a user's key would.
void makeCurrent(QTreeWidget* list, const QString& name) {
    selectEntries(list, {name});
    list->setFocus();
}

// Lists the plain files in the trash directory under XDG_DATA_HOME; the Delete rows count it
// before and after the key to tell whether exactly one file was moved there.
QStringList trashed() {
    return QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files"))
        .entryList(QDir::Files);
}
} // namespace

// One server serves every test, while each test opens its own transfer window on a new local
// directory, so one row's local changes cannot reach another row.
class TransferKeysTest : public QObject {
    Q_OBJECT
    Sandbox m_box;
    // Started once in initTestCase and shared by every test; init empties its root and refills it
    // before each test, so removals and uploads from one row do not carry over.
    std::unique_ptr<FtpServer> m_server;
    // Counts the local directories made so far; freshDir increments it, so the latest directory is
    // always "local" plus this value, and listKeys and localListFollowsTheDisk rely on that to
    // write into it.
    int m_dirs = 0;

    // Each call makes a new directory holding "folder", "a.txt" and "b.txt"; the listKeys rows
    // pick these entries by name, and Backspace leaves it for the sandbox root because it is made
    // directly under that root.
    QString freshDir() {
        const QString dir = m_box.makeDir(QStringLiteral("local%1").arg(++m_dirs));
        QDir(dir).mkdir(QStringLiteral("folder"));
        m_box.writeFile(QStringLiteral("local%1/a.txt").arg(m_dirs), "local a");
        m_box.writeFile(QStringLiteral("local%1/b.txt").arg(m_dirs), "local b");
        return dir;
    }

private Q_SLOTS:
    // If start returns null, the whole test case fails with the server's last error instead of
    // each test failing on its own.
    void initTestCase() {
        m_server = FtpServer::start(FtpServer::Kind::Pyftpdlib);
        QVERIFY2(m_server, qPrintable(FtpServer::lastError()));
    }
    // Removing the settings file means a value written by one test, such as the multi-select
    // choice in selectAll, does not leak into the next; the server is then reset to an empty
    // "images" directory and "r.jpg".
    void init() {
        QFile::remove(Settings::filePath());
        QDir(m_server->root()).removeRecursively();
        QDir().mkpath(m_server->root());
        m_server->makeDir(QStringLiteral("images"));
        m_server->writeFile(QStringLiteral("r.jpg"), "remote r");
    }

    // Each key in each list, and what it did.
    void listKeys_data() {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("current");
        // The key is stored as an int and cast back to Qt::Key before the click.
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("answers"); // "yes"/"no" for the questions asked
        QTest::addColumn<QString>("question");    // the first question's text, "" for none
        QTest::addColumn<QString>("effect");
        const QString uploadQuestion = QStringLiteral("Do you want to upload selected files?");
        QTest::newRow("local Enter on a folder enters it")
            << "lvLoc"
            << "folder" << int(Qt::Key_Return) << QStringList{} << ""
            << "local in folder";
        // Key_Enter is the keypad key, while the folder row uses Key_Return, so both Enter keys
        // are exercised.
        QTest::newRow("local Enter on a file uploads it, as a double-click does")
            << "lvLoc"
            << "a.txt" << int(Qt::Key_Enter) << QStringList{"yes"} << uploadQuestion << "uploaded a.txt";
        QTest::newRow("local Backspace goes up") << "lvLoc"
                                                 << "a.txt" << int(Qt::Key_Backspace) << QStringList{} << ""
                                                 << "local up";
        // The expected text puts the names between two pairs of "\r\n", each name followed by its
        // own "\r\n".
        QTest::newRow("local Delete asks and moves to the trash")
            << "lvLoc"
            << "b.txt" << int(Qt::Key_Delete) << QStringList{"yes"}
            << "Are you sure you want to delete \r\n\r\nb.txt\r\n\r\n\r\n"
            << "trashed b.txt";
        QTest::newRow("local Delete, No keeps the file")
            << "lvLoc"
            << "b.txt" << int(Qt::Key_Delete) << QStringList{"no"}
            << "Are you sure you want to delete \r\n\r\nb.txt\r\n\r\n\r\n"
            << "kept b.txt";
        // The test writes new.txt after the window has listed the directory, so it can only appear
        // if F5 rereads the disk.
        QTest::newRow("local F5 reads the directory at once")
            << "lvLoc"
            << "a.txt" << int(Qt::Key_F5) << QStringList{} << ""
            << "local lists new.txt";
        QTest::newRow("remote Enter on a directory enters it")
            << "lvRem"
            << "images/" << int(Qt::Key_Return) << QStringList{} << ""
            << "remote in images/";
        QTest::newRow("remote Enter on a file downloads it")
            << "lvRem"
            << "r.jpg" << int(Qt::Key_Return) << QStringList{} << ""
            << "downloaded r.jpg";
        QTest::newRow("remote Delete asks and deletes on the server")
            << "lvRem"
            << "r.jpg" << int(Qt::Key_Delete) << QStringList{"yes"}
            << "Are you sure you want to delete \r\n\r\nr.jpg\r\n\r\n\r\n"
            << "deleted r.jpg";
        QTest::newRow("remote F5 lists the directory again")
            << "lvRem"
            << "r.jpg" << int(Qt::Key_F5) << QStringList{} << ""
            << "remote lists new.jpg";
    }
    // Answers are queued before the key is pressed, and the checks after the click run without
    // waiting except where QTRY retries, so the key's action must have finished when keyClick
    // returns.
    void listKeys() {
        QFETCH(QString, listName);
        QFETCH(QString, current);
        QFETCH(int, key);
        QFETCH(QStringList, answers);
        QFETCH(QString, question);
        QFETCH(QString, effect);
        const QString local = freshDir();
        MainStandIn main(*m_server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        QTreeWidget* lv = list(w, qPrintable(listName));
        for (const QString& answer : answers)
            dialogs.answer(answer == QLatin1String("yes") ? MsgAnswer::Yes : MsgAnswer::No);
        makeCurrent(lv, current);
        // The trash is read before the key, so the comparison afterwards counts only what this key
        // moved there.
        const QStringList trashBefore = trashed();
        if (effect == QLatin1String("local lists new.txt"))
            m_box.writeFile(QStringLiteral("local%1/new.txt").arg(m_dirs), "new");
        if (effect == QLatin1String("remote lists new.jpg"))
            m_server->writeFile(QStringLiteral("new.jpg"), "new");

        QTest::keyClick(lv, Qt::Key(key));

        // An answer queued for a question that was never asked stays pending, so this catches a
        // missing question; unexpected() catches a question that had no answer queued.
        QCOMPARE(dialogs.pendingAnswers(), 0);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        if (!question.isEmpty())
            QCOMPARE(dialogs.prompts().first().text, question);
        QTreeWidget* lvLoc = list(w, "lvLoc");
        QTreeWidget* lvRem = list(w, "lvRem");
        if (effect == QLatin1String("local in folder")) {
            QCOMPARE(w->localPane().directory(), local + QStringLiteral("/folder"));
        } else if (effect == QLatin1String("uploaded a.txt")) {
            QCOMPARE(m_server->readFile(QStringLiteral("a.txt")), QByteArray("local a"));
        } else if (effect == QLatin1String("local up")) {
            QCOMPARE(w->localPane().directory(), m_box.root());
        } else if (effect == QLatin1String("trashed b.txt")) {
            QVERIFY(!QFileInfo::exists(local + QStringLiteral("/b.txt")));
            // Exactly one more file in the trash, for example 3 before and 4 after.
            QCOMPARE(trashed().size(), trashBefore.size() + 1);
            // Retried because the list can drop the entry later than the disk does.
            QTRY_VERIFY(!entryNames(lvLoc).contains(QStringLiteral("b.txt")));
        } else if (effect == QLatin1String("kept b.txt")) {
            QVERIFY(QFileInfo::exists(local + QStringLiteral("/b.txt")));
            QCOMPARE(trashed(), trashBefore);
        } else if (effect == QLatin1String("local lists new.txt")) {
            // At once: the merged notice of the disk change has not come yet.
            QVERIFY(entryNames(lvLoc).contains(QStringLiteral("new.txt")));
        } else if (effect == QLatin1String("remote in images/")) {
            // The remote directory box shows the entered directory relative to the server's start,
            // with its trailing slash.
            QCOMPARE(w->findChild<QLineEdit*>("txtRemDir")->text(), QStringLiteral("images/"));
        } else if (effect == QLatin1String("downloaded r.jpg")) {
            QFile fetched(local + QStringLiteral("/r.jpg"));
            QVERIFY(fetched.open(QIODevice::ReadOnly));
            QCOMPARE(fetched.readAll(), QByteArray("remote r"));
        } else if (effect == QLatin1String("deleted r.jpg")) {
            QVERIFY(!QFileInfo::exists(m_server->path(QStringLiteral("r.jpg"))));
            QVERIFY(!entryNames(lvRem).contains(QStringLiteral("r.jpg")));
        } else if (effect == QLatin1String("remote lists new.jpg")) {
            QVERIFY(entryNames(lvRem).contains(QStringLiteral("new.jpg")));
        } else {
            // An effect that matches no branch fails with its own text, so a mistyped data row
            // cannot pass without checking anything.
            QFAIL(qPrintable(effect));
        }
        w->close();
        // w becomes null once the window is destroyed, so closing it must also delete it.
        QTRY_VERIFY(!w);
    }

    // Ctrl+A selects every entry of either list once the lists take several entries; with one at a
    // time it leaves the selection as it was.
    void selectAll_data() {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<bool>("multiSelect");
        QTest::newRow("local, several at a time") << "lvLoc" << true;
        QTest::newRow("remote, several at a time") << "lvRem" << true;
        QTest::newRow("local, one at a time") << "lvLoc" << false;
        QTest::newRow("remote, one at a time") << "lvRem" << false;
    }
    void selectAll() {
        QFETCH(QString, listName);
        QFETCH(bool, multiSelect);
        // Written before the window opens, so the window reads the choice when it is built.
        Settings::Keys::frmTransMulti.write(multiSelect ? QStringLiteral("1") : QStringLiteral("0"));
        const QString local = freshDir();
        MainStandIn main(*m_server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        w->show();
        // The window is shown and made active before the key, so Ctrl+A gets the handling it would
        // get from a user.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTreeWidget* lv = list(w, qPrintable(listName));
        // The lists fill after the window opens, so the test waits for at least two entries; with
        // fewer, select-all and a single selection could not be told apart.
        QTRY_VERIFY(lv->topLevelItemCount() >= 2);
        // The second entry becomes the current one; in the one-at-a-time rows it must stay the
        // only selected entry.
        makeCurrent(lv, lv->topLevelItem(1)->text(0));

        QTest::keyClick(lv, Qt::Key_A, Qt::ControlModifier);

        // With the remote list of "images/" and "r.jpg", a multi-select run expects 2 selected and
        // a single-select run expects 1.
        QCOMPARE(lv->selectedItems().size(), multiSelect ? lv->topLevelItemCount() : 1);
        QVERIFY(dialogs.prompts().isEmpty());
        w->close();
        QTRY_VERIFY(!w);
    }

    // The local list follows the disk: a file made by another program shows without a key.
    void localListFollowsTheDisk() {
        const QString local = freshDir();
        MainStandIn main(*m_server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        QTreeWidget* lvLoc = list(w, "lvLoc");
        // a.txt is made current and selected before the disk changes, so the checks after the
        // update can see whether the refresh kept the user's choice.
        selectEntries(lvLoc, {QStringLiteral("a.txt")});
        m_box.writeFile(QStringLiteral("local%1/made elsewhere.txt").arg(m_dirs), "x");
        QTRY_VERIFY(entryNames(lvLoc).contains(QStringLiteral("made elsewhere.txt")));
        QCOMPARE(lvLoc->currentItem()->text(0), QStringLiteral("a.txt")); // the user's pick stays
        QVERIFY(lvLoc->currentItem()->isSelected());
        // Removing the file from outside must also be followed, without any key.
        QFile::remove(local + QStringLiteral("/made elsewhere.txt"));
        QTRY_VERIFY(!entryNames(lvLoc).contains(QStringLiteral("made elsewhere.txt")));
        QVERIFY(dialogs.prompts().isEmpty());
        w->close();
    }

    // Escape goes back as "Back to Photo View" does; the link labels are reached by Tab and work
    // by Enter; the Delete items show their key.
    void escapeAndTheLinks() {
        const QString local = freshDir();
        MainStandIn main(*m_server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        auto* customize = w->findChild<QLabel*>("lblCustomize");
        auto* back = w->findChild<QLabel*>("lblBack");
        // Masking with TabFocus checks only that Tab can reach the label, whatever other focus
        // bits its policy has.
        QCOMPARE(customize->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QCOMPARE(back->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QCOMPARE(w->findChild<QAction*>("mnuLVLocDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
        QCOMPARE(w->findChild<QAction*>("mnuLVRemDelete")->shortcut(), QKeySequence(Qt::Key_Delete));

        // Return on the focused link label opens the customize menu; the wait allows the menu to
        // appear after the key event.
        QTest::keyClick(customize, Qt::Key_Return);
        auto* menu = w->findChild<QMenu*>("mnuCustomize");
        QTRY_VERIFY(menu->isVisible());
        menu->close();

        // Escape is sent to the remote list, not to a label, and must close and destroy the window
        // without asking anything.
        QTest::keyClick(list(w, "lvRem"), Qt::Key_Escape);
        QTRY_VERIFY(!w);
        QVERIFY(dialogs.prompts().isEmpty());

        auto again = openTransferWindow(main, local);
        // Space on the "Back" label in a second window closes that window as well.
        QTest::keyClick(again->findChild<QLabel*>("lblBack"), Qt::Key_Space);
        QTRY_VERIFY(!again);
    }
};

CORVALA_TEST_MAIN(TransferKeysTest)
#include "tst_transferkeys.moc"
