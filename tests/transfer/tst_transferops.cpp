// The transfer window's file operations against real servers: what ends up on the server's disk
// and on the local disk, the questions asked, Cancel, and the progress shown.
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "TransferFixture.h"
#include "platform/MyMsgBox.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "transfer/RemotePane.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Registers the enum so it can be the type of a QTest data column.
Q_DECLARE_METATYPE(FtpServer::Kind)

namespace {
// Selects these entries with `current` as the current one: the list's menu acts on that entry.
void selectWithCurrent(QTreeWidget* list, const QStringList& names, const QString& current) {
    // The current entry must be one of the listed names: findItems(...).first() assumes the match
    // exists. NoUpdate changes the current item without touching the selection just made.
    selectEntries(list, names);
    list->setCurrentItem(list->findItems(current, Qt::MatchExactly).first(), 0,
                         QItemSelectionModel::NoUpdate);
}

// These values go into int data columns; renameRemote uses -1 in the same column to mean that no
// confirmation is asked.
enum Answer { No, Yes, YesToAll };
} // namespace

// Each test starts its own server through FTP_SERVER_START and builds its local files in a new
// empty directory, so the servers and directories are never shared between tests.
class TransferOpsTest : public QObject {
    Q_OBJECT
    Sandbox m_box;
    int m_dirs = 0;

    // Unlike the keyboard test's helper, this one returns an empty directory; each test writes the
    // files it needs.
    QString freshDir() { return m_box.makeDir(QStringLiteral("local%1").arg(++m_dirs)); }

private Q_SLOTS:
    // cancelStopsTheRest writes a connection count to the settings, so each test starts from the
    // file being absent.
    void init() { QFile::remove(Settings::filePath()); }

    // Both server kinds are run, so upload behaviour is checked against two different servers.
    void kinds_data() {
        QTest::addColumn<FtpServer::Kind>("kind");
        QTest::newRow("pyftpdlib") << FtpServer::Kind::Pyftpdlib;
        QTest::newRow("vsftpd") << FtpServer::Kind::Vsftpd;
    }

    // Reuses the server-kind rows, so upload runs once against each kind.
    void upload_data() { kinds_data(); }
    void upload() {
        QFETCH(FtpServer::Kind, kind);
        FTP_SERVER_START(server, kind);
        server->makeDir("images");
        const QString local = freshDir();
        const QStringList names = {"a.jpg", "b c.jpg", "d.jpg"};
        for (const QString& name : names)
            writeLocal(local + "/" + name, "bytes of " + name.toUtf8());
        QDir(local).mkdir("folder");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        selectEntries(lvRem(w), {"images/"});
        // Emitting the double-click signal enters "images/" on the server, so the uploads below
        // land there.
        Q_EMIT lvRem(w)->itemDoubleClicked(lvRem(w)->currentItem(), 0);

        // No sends nothing and keeps the selection.
        selectWithCurrent(lvLoc(w), QStringList(names) << "folder", "a.jpg");
        // The single No answer must produce exactly one Yes/No question and leave all four entries
        // selected and the server directory empty.
        dialogs.answer(MsgAnswer::No);
        trigger(w, "mnuLVLocUpload");
        QCOMPARE(dialogs.prompts().size(), 1);
        QCOMPARE(dialogs.last().text, "Do you want to upload selected files?");
        QCOMPARE(dialogs.last().buttons, MsgButtons::YesNo);
        QCOMPARE(dialogs.last().icon, MsgIcon::Question);
        QCOMPARE(lvLoc(w)->selectedItems().size(), 4);
        QVERIFY(QDir(server->path("images")).isEmpty());

        // The current entry is a file: Yes sends the files under their names, not the directory.
        selectWithCurrent(lvLoc(w), QStringList(names) << "folder", "a.jpg");
        dialogs.answer(MsgAnswer::Yes);
        trigger(w, "mnuLVLocUpload");
        for (const QString& name : names)
            QCOMPARE(server->readFile("images/" + name), "bytes of " + name.toUtf8());
        QVERIFY(!QFileInfo::exists(server->path("images/folder")));
        QStringList listed = entryNames(lvRem(w));
        listed.sort();
        // The listing is sorted before comparing, so only the set of names counts; "b c.jpg" shows
        // that a name with a space arrives unchanged.
        QCOMPARE(listed, names);
        // A finished upload clears the local selection and hides the progress panel.
        QVERIFY(lvLoc(w)->selectedItems().isEmpty());
        QVERIFY(!w->findChild<QWidget*>("picXfer")->isVisible());
        w->close();
    }

    // Rows trace the overwrite questions: with "b.jpg" present, No leaves even "a.jpg" unfetched,
    // so the questions come before any fetch; with "a.jpg" and "c.jpg" present, each is asked for;
    // YesToAll on the first of three present files covers the other two.
    void downloadQuestions_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("asked");           // questions, about the first existing files in list order
        QTest::addColumn<QStringList>("fetched"); // the files that hold the server's bytes after
        QTest::newRow("none exist: no question")
            << QStringList{} << QList<int>{} << 0 << QStringList{"a.jpg", "b.jpg", "c.jpg"};
        QTest::newRow("second exists, No: nothing fetched")
            << QStringList{"b.jpg"} << QList<int>{No} << 1 << QStringList{};
        QTest::newRow("Yes to one, later ones asked again")
            << QStringList{"a.jpg", "c.jpg"} << QList<int>{Yes, Yes} << 2
            << QStringList{"a.jpg", "b.jpg", "c.jpg"};
        QTest::newRow("Yes with apply-all on the first of several")
            << QStringList{"a.jpg", "b.jpg", "c.jpg"} << QList<int>{YesToAll} << 1
            << QStringList{"a.jpg", "b.jpg", "c.jpg"};
    }
    void downloadQuestions() {
        QFETCH(QStringList, existing);
        QFETCH(QList<int>, answers);
        QFETCH(int, asked);
        QFETCH(QStringList, fetched);
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        const QStringList names = {"a.jpg", "b.jpg", "c.jpg"};
        for (const QString& name : names)
            server->writeFile(name, "server " + name.toUtf8());
        const QString local = freshDir();
        for (const QString& name : existing)
            writeLocal(local + "/" + name, "local " + name.toUtf8());
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        for (int answer : answers)
            dialogs.answerApplyAll(answer != No, answer == YesToAll);
        selectEntries(lvRem(w), names);
        trigger(w, "mnuLVRemDownload");

        QStringList questions;
        for (const Prompt& prompt : dialogs.prompts())
            questions << prompt.text;
        QStringList expected;
        // Expected questions follow the remote list's order and stop after `asked`; for existing
        // {"a.jpg","c.jpg"} with asked 2, that is "a.jpg" then "c.jpg", each as a full local path
        // with " exists, overwrite?".
        for (const QString& name : entryNames(lvRem(w))) {
            if (existing.contains(name) && expected.size() < asked)
                expected << QDir(local).absoluteFilePath(name) + " exists, overwrite?";
        }
        QCOMPARE(questions, expected);
        for (const QString& name : names) {
            // A fetched name must hold the server's bytes, an unfetched one that existed keeps its
            // local bytes, and one that is neither is expected to read as the "<missing>" marker.
            const QByteArray want = fetched.contains(name)    ? "server " + name.toUtf8()
                                    : existing.contains(name) ? "local " + name.toUtf8()
                                                              : QByteArray("<missing>");
            QCOMPARE(readLocal(local + "/" + name), want);
        }
        // Apply-all holds for one download only.
        QVERIFY(!gMsgApplyAll);
        if (!fetched.isEmpty()) {
            // After a download the local list shows exactly the three names in this order, and the
            // remote selection is cleared.
            QCOMPARE(entryNames(lvLoc(w)), names);
            QVERIFY(lvRem(w)->selectedItems().isEmpty());
            // A later download asks again.
            dialogs.clear();
            // "a.jpg" now exists locally, so the second download must ask once more; the single No
            // answer covers that one question.
            dialogs.answerApplyAll(false);
            selectEntries(lvRem(w), {"a.jpg"});
            trigger(w, "mnuLVRemDownload");
            QCOMPARE(dialogs.prompts().size(), 1);
        }
        // Every queued answer must have been used, so no row queued more answers than questions
        // were asked.
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->close();
    }

    // A download that fails keeps the local file byte for byte, and a name that would leave the
    // local directory is refused.
    void failedDownloadKeepsLocalFile() {
        FtpServer::Options options;
        // At 200,000 bytes per second the 4,000,000-byte file takes long enough that Cancel lands
        // while it is still moving.
        options.throttleBytesPerSecond = 200'000;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        server->writeFile("gone.jpg", "soon gone");
        server->writeFile("big.jpg", QByteArray(4'000'000, 'b'));
        const QString local = freshDir();
        writeLocal(local + "/gone.jpg", "mine");
        writeLocal(local + "/big.jpg", "mine too");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);

        // Missing on the server by the time it is fetched: the error box, the file kept.
        QFile::remove(server->path("gone.jpg"));
        // The overwrite question is answered Yes with apply-all and the error box with Ok; after
        // the failure apply-all must still be cleared.
        dialogs.answerApplyAll(true, true);
        dialogs.answer(MsgAnswer::Ok);
        selectEntries(lvRem(w), {"gone.jpg"});
        trigger(w, "mnuLVRemDownload");
        QVERIFY(dialogs.last().text.startsWith("Error code "));
        QCOMPARE(readLocal(local + "/gone.jpg"), "mine");
        QVERIFY(!gMsgApplyAll);

        // Cancelled halfway.
        dialogs.clear();
        dialogs.answerApplyAll(true);
        selectEntries(lvRem(w), {"big.jpg"});
        // The Cancel click is set up before the trigger and fires once the bytes label reads "x of
        // y", that is, once the transfer has reported progress.
        whenReady(
            w, [&] { return w->findChild<QLabel*>("lblXferBytes")->text().contains(" of "); },
            [&] { w->findChild<QPushButton*>("cmdXferCancel")->click(); });
        trigger(w, "mnuLVRemDownload");
        QCOMPARE(readLocal(local + "/big.jpg"), "mine too");
        // No staging file stays; what arrived may stay as a hidden part for the next download.
        QTRY_COMPARE(QDir(local).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
        // Only the two original files stay visible in the local directory after the cancel.
        QCOMPARE(QDir(local).entryList(QDir::Files), (QStringList{"big.jpg", "gone.jpg"}));
        QVERIFY(!w->findChild<QWidget*>("picXfer")->isVisible());
        w->close();
    }

    // A link in the chosen directory is replaced itself: the file it leads to, outside the
    // directory, keeps its bytes.
    void downloadReplacesALinkNotItsTarget() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->writeFile("big.jpg", "server big");
        // The link's target lives in a separate directory, so the test can see whether its bytes
        // change.
        const QString elsewhere = freshDir();
        writeLocal(elsewhere + "/big.jpg", "elsewhere");
        const QString local = freshDir();
        // local/big.jpg is made a link to elsewhere/big.jpg before the window opens, so the window
        // lists it as an existing file.
        QVERIFY(QFile::link(elsewhere + "/big.jpg", local + "/big.jpg"));
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        dialogs.answerApplyAll(true);
        selectEntries(lvRem(w), {"big.jpg"});
        trigger(w, "mnuLVRemDownload");
        // The question names the link's own path, not the path of the file it points to.
        QCOMPARE(dialogs.last().text, QDir(local).absoluteFilePath("big.jpg") + " exists, overwrite?");
        QCOMPARE(readLocal(elsewhere + "/big.jpg"), "elsewhere");
        // After the download local/big.jpg is a regular file holding the server's bytes, while the
        // file the link pointed to keeps "elsewhere".
        QVERIFY(!QFileInfo(local + "/big.jpg").isSymLink());
        QCOMPARE(readLocal(local + "/big.jpg"), "server big");
        w->close();
    }

    // A listed name that would name something outside the local directory stops the whole download
    // before anything is fetched, also the good names selected with it.
    void downloadRefusesNamesLeavingTheDirectory_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("backslash") << "..\\evil.jpg";
        QTest::newRow("parent") << "..";
        QTest::newRow("itself") << ".";
        QTest::newRow("slash") << "sub/evil.jpg";
        QTest::newRow("leading slash") << "/evil.jpg";
    }
    void downloadRefusesNamesLeavingTheDirectory() {
        QFETCH(QString, name);
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->writeFile("good.jpg", "good");
        // The server does hold files under the names tried, so a download that followed such a
        // name would find bytes to write.
        server->writeFile("sub/evil.jpg", "evil");
        server->writeFile("evil.jpg", "evil");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        const QString local = freshDir();
        auto w = openTransferWindow(main, local);
        // As a server might list it.
        w->remotePane().DoLV("good.jpg\r\n" + name + "\r\n");
        // Both lines become entries, so the bad name is offered exactly as listed.
        QCOMPARE(entryNames(lvRem(w)).size(), 2);
        selectEntries(lvRem(w), {"good.jpg", name});
        dialogs.answer(MsgAnswer::Ok);
        trigger(w, "mnuLVRemDownload");
        QCOMPARE(dialogs.last().text, "The remote name " + name +
                                          " cannot be saved in the local directory; nothing was downloaded.");
        // The refusal box is the only prompt: no overwrite question comes first.
        QCOMPARE(dialogs.prompts().size(), 1);
        // The directory stays fully empty, hidden and system entries included, so "good.jpg" was
        // not fetched either.
        QCOMPARE(QDir(local).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        w->close();
    }

    void deleteRemote() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        for (const char* name : {"a.jpg", "b.jpg", "keep.jpg"})
            server->writeFile(name, "x");
        server->makeDir("sub");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, freshDir());

        // A directory among the selected: refused, nothing deleted.
        dialogs.answer(MsgAnswer::Ok);
        // With "sub/" among the selection, an Ok-only box refuses and "a.jpg", listed before it,
        // is still on the server.
        selectEntries(lvRem(w), {"a.jpg", "sub/", "b.jpg"});
        trigger(w, "mnuLVRemDelete");
        QCOMPARE(dialogs.last().text, "Cannot delete directory.");
        QCOMPARE(dialogs.last().buttons, MsgButtons::Ok);
        QVERIFY(QFile::exists(server->path("a.jpg")));

        // The names in list order, each with its line end, between two pairs of line breaks.
        QString listText;
        // The expected text is built in the list's display order, keeping only the two files
        // selected next.
        for (const QString& name : entryNames(lvRem(w))) {
            if (name == "a.jpg" || name == "b.jpg")
                listText += name + "\r\n";
        }
        dialogs.answer(MsgAnswer::Yes);
        selectEntries(lvRem(w), {"a.jpg", "b.jpg"});
        trigger(w, "mnuLVRemDelete");
        QCOMPARE(dialogs.last().title, "Please confirm ...");
        QCOMPARE(dialogs.last().text, "Are you sure you want to delete \r\n\r\n" + listText + "\r\n\r\n");
        QVERIFY(!QFile::exists(server->path("a.jpg")));
        QVERIFY(!QFile::exists(server->path("b.jpg")));
        // After the deletion the list holds exactly "sub/" and "keep.jpg", in that order.
        QCOMPARE(entryNames(lvRem(w)), QStringList({"sub/", "keep.jpg"}));

        // Only the entries "./" and "../" themselves are passed over: names that merely begin with
        // dots are deleted like any other.
        server->writeFile(".htaccess", "x");
        server->writeFile("..x", "x");
        // The listing is fed with "./" and "../" as the server might send them, and these come
        // back as entries that can be selected.
        w->remotePane().DoLV("./\r\n../\r\nsub/\r\n.htaccess\r\n..x\r\nkeep.jpg\r\n");
        dialogs.answer(MsgAnswer::Yes);
        selectEntries(lvRem(w), {"./", "../", ".htaccess", "..x"});
        trigger(w, "mnuLVRemDelete");
        // The question lists only ".htaccess" and "..x", so "./" and "../" are dropped before
        // anything is asked.
        QCOMPARE(dialogs.last().text, "Are you sure you want to delete \r\n\r\n.htaccess\r\n..x\r\n\r\n\r\n");
        QVERIFY(!QFile::exists(server->path(".htaccess")));
        QVERIFY(!QFile::exists(server->path("..x")));
        QVERIFY(QFile::exists(server->path("keep.jpg")));
        QCOMPARE(entryNames(lvRem(w)), QStringList({"sub/", "keep.jpg"}));
        w->close();
    }

    void renameRemote_data() {
        // An empty optional stands for the input box being cancelled; a value is the text typed.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<int>("confirm"); // -1: no confirmation asked
        QTest::addColumn<QString>("result");
        // "exit" in any case, Cancel, and an empty answer all end without a confirmation and leave
        // "old.jpg"; rows for names already taken confirm Yes and still leave it.
        QTest::newRow("exit") << std::optional<QString>("exit") << -1 << "old.jpg";
        QTest::newRow("Exit") << std::optional<QString>("Exit") << -1 << "old.jpg";
        QTest::newRow("Cancel") << std::optional<QString>() << -1 << "old.jpg";
        QTest::newRow("empty answer") << std::optional<QString>("") << -1 << "old.jpg";
        QTest::newRow("No") << std::optional<QString>("new name.jpg") << int(No) << "old.jpg";
        QTest::newRow("Yes") << std::optional<QString>("new name.jpg") << int(Yes) << "new name.jpg";
        QTest::newRow("target exists: refused")
            << std::optional<QString>("other.jpg") << int(Yes) << "old.jpg";
        QTest::newRow("target exists, typed with a trailing slash: refused")
            << std::optional<QString>("other.jpg/") << int(Yes) << "old.jpg";
        QTest::newRow("a directory's name with its slash: refused")
            << std::optional<QString>("sub/") << int(Yes) << "old.jpg";
        QTest::newRow("a directory's name without its slash: refused")
            << std::optional<QString>("sub") << int(Yes) << "old.jpg";
    }
    void renameRemote() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(int, confirm);
        QFETCH(QString, result);
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->writeFile("images/old.jpg", "old");
        server->writeFile("images/other.jpg", "other");
        server->makeDir("images/sub");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, freshDir());
        selectEntries(lvRem(w), {"images/"});
        Q_EMIT lvRem(w)->itemDoubleClicked(lvRem(w)->currentItem(), 0);
        selectEntries(lvRem(w), {"old.jpg"});
        dialogs.answerInput(answer);
        if (confirm >= 0)
            dialogs.answer(confirm == Yes ? MsgAnswer::Yes : MsgAnswer::No);
        // A row is a refusal when it confirms Yes yet expects "old.jpg", for example "other.jpg";
        // the "Yes" row expects "new name.jpg", so it is not one, and only refusals queue the
        // extra Ok.
        const bool refused = confirm == Yes && result == QLatin1String("old.jpg");
        if (refused)
            dialogs.answer(MsgAnswer::Ok);
        trigger(w, "mnuLvRemRename");
        if (refused)
            QCOMPARE(dialogs.last().text, *answer + " already exists; nothing was renamed.");
        // The first prompt is always the name input box, with "Exit" filled in as its default
        // text.
        QCOMPARE(dialogs.prompts().first().text, "Enter the new name, or 'Exit' to exit");
        QCOMPARE(dialogs.prompts().first().title, "New Filename ...");
        QCOMPARE(dialogs.prompts().first().defaultText, "Exit");
        if (confirm >= 0)
            QCOMPARE(dialogs.prompts()[1].text, "Are you sure you want to name old.jpg to " + *answer + "?");
        QCOMPARE(dialogs.pendingAnswers(), 0);
        // The file's bytes must be found under the expected name, while "other.jpg" and the "sub"
        // directory stay as they were.
        QCOMPARE(server->readFile("images/" + result), "old");
        QCOMPARE(server->readFile("images/other.jpg"), "other");
        QVERIFY(QFileInfo(server->path("images/sub")).isDir());
        QVERIFY(entryNames(lvRem(w)).contains(result));
        w->close();
    }

    void renameLocal() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        const QString local = freshDir();
        writeLocal(local + "/old.txt", "old");
        writeLocal(local + "/taken.txt", "taken");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        selectEntries(lvLoc(w), {"old.txt"});
        // One input answer and one Yes are queued: the new name, then its confirmation.
        dialogs.answerInput(QStringLiteral("new.txt"));
        dialogs.answer(MsgAnswer::Yes);
        trigger(w, "mnuLVLocRename");
        QCOMPARE(dialogs.prompts().first().text, "Enter the new file name, or 'Exit' to exit");
        QCOMPARE(readLocal(local + "/new.txt"), "old");
        // The list shows the renamed file and "taken.txt" in that order, with the old name gone.
        QCOMPARE(entryNames(lvLoc(w)), QStringList({"new.txt", "taken.txt"}));

        // Never onto an existing entry.
        selectEntries(lvLoc(w), {"new.txt"});
        // Three answers: the taken name, Yes to the confirmation, and Ok to the error box that
        // follows.
        dialogs.answerInput(QStringLiteral("taken.txt"));
        dialogs.answer(MsgAnswer::Yes);
        dialogs.answer(MsgAnswer::Ok);
        trigger(w, "mnuLVLocRename");
        QCOMPARE(dialogs.last().text,
                 "Error #58 File already exists occurred in frmTransfer, while executing DoLvLocRename.");
        QCOMPARE(readLocal(local + "/taken.txt"), "taken");
        // Neither file changes: "taken.txt" keeps its bytes and "new.txt" still holds the renamed
        // file's bytes.
        QCOMPARE(readLocal(local + "/new.txt"), "old");
        w->close();
    }

    void makeDirectoryInShownDirectory() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->makeDir("images");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, freshDir());
        selectEntries(lvRem(w), {"images/"});
        // The directory is created inside the directory shown, so the test first enters "images/".
        Q_EMIT lvRem(w)->itemDoubleClicked(lvRem(w)->currentItem(), 0);
        dialogs.answerInput(QStringLiteral("new"));
        trigger(w, "mnuLVRemMakeDir");
        // The last prompt is the name input box itself; no confirmation follows it.
        QCOMPARE(dialogs.last().title, "Enter name");
        QCOMPARE(dialogs.last().text, "Enter the name of the directory to create, or 'Exit' to cancel.");
        QVERIFY(QFileInfo(server->path("images/new")).isDir());
        QCOMPARE(w->findChild<QLineEdit*>("txtRemDir")->text(), "images/");
        // The list is reread for the shown directory and shows the new directory with a trailing
        // slash.
        QCOMPARE(entryNames(lvRem(w)), QStringList({"new/"}));
        w->close();
    }

    void deleteLocalKeepsReadOnlyFile() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        const QString local = freshDir();
        writeLocal(local + "/a.txt", "a");
        writeLocal(local + "/locked.txt", "locked");
        writeLocal(local + "/z.txt", "z");
        // The file is left readable by its owner only, with no write permission.
        QFile::setPermissions(local + "/locked.txt", QFile::ReadOwner);
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        selectEntries(lvLoc(w), {"a.txt", "locked.txt", "z.txt"});
        dialogs.answer(MsgAnswer::Yes);
        dialogs.answer(MsgAnswer::Ok);
        // One confirmation lists all three names; the error for "locked.txt" then stops the run,
        // so "a.txt", before it, is gone while "z.txt", after it, is kept.
        trigger(w, "mnuLVLocDelete");
        QCOMPARE(dialogs.prompts().first().text,
                 "Are you sure you want to delete \r\n\r\na.txt\r\nlocked.txt\r\nz.txt\r\n\r\n\r\n");
        QCOMPARE(dialogs.last().text,
                 "Error #70 Permission denied occurred in frmTransfer, while executing DoLvLocDelete.");
        QVERIFY(!QFile::exists(local + "/a.txt"));
        QCOMPARE(readLocal(local + "/locked.txt"), "locked");
        QVERIFY(QFile::exists(local + "/z.txt"));
        // The progress panel is hidden again after the error.
        QVERIFY(!w->findChild<QWidget*>("picXfer")->isVisible());
        w->close();
    }

    // Cancel during the second of three files stops the third, lists again, and does not stop
    // the next operation.
    void cancelStopsTheRest_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("upload") << "upload";
        QTest::newRow("download") << "download";
        QTest::newRow("delete") << "delete";
    }
    void cancelStopsTheRest() {
        QFETCH(QString, operation);
        FtpServer::Options options;
        // Throttled so that each file takes long enough for the Cancel click to land in the second
        // one.
        options.throttleBytesPerSecond = 100'000;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        // One file after another on one connection (several at once: tst_paralleltransfer).
        Settings::Keys::TransferConnections.write("1");
        const QStringList names = {"1.bin", "2.bin", "3.bin"};
        // The server sends the first 200,000 bytes of a transfer at once and throttles the rest:
        // each file then takes about two seconds, and the cancel finds the second one moving.
        const QByteArray bytes(300'000, 'x');
        const QString local = freshDir();
        for (const QString& name : names) {
            if (operation == "upload")
                writeLocal(local + "/" + name, bytes);
            else
                server->writeFile(name, bytes);
        }
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        // Each operation is driven through its own menu action: upload from the local list,
        // download and delete from the remote one.
        const char* action = operation == "upload"     ? "mnuLVLocUpload"
                             : operation == "download" ? "mnuLVRemDownload"
                                                       : "mnuLVRemDelete";
        QTreeWidget* list = operation == "upload" ? lvLoc(w) : lvRem(w);
        // Download asks no question because none of the files exist locally; upload and delete
        // each ask once.
        if (operation != "download")
            dialogs.answer(MsgAnswer::Yes);
        selectEntries(list, names);
        // First, second and third in list order.
        const QStringList order = entryNames(list);
        // Pressed once the second file's command has gone out (each command sends one request).
        bool pressed = false;
        int requests = 0;
        // Counts state 5 reports from the connection; the second one clicks Cancel while the
        // second file is under way.
        QObject::connect(&w->Inet1(), &Inet::StateChanged, w, [&](int state) {
            if (state == 5 && ++requests == 2) {
                pressed = true;
                w->findChild<QPushButton*>("cmdXferCancel")->click();
            }
        });
        trigger(w, action);
        // The handler must have fired, or the transfer ended before the second command went out.
        QVERIFY(pressed);
        // Waits until the connection stops executing, so the checks below see the state after the
        // cancel has taken effect.
        QTRY_VERIFY(!w->Inet1().StillExecuting());

        // Upload: the third file never reaches the server, the first arrives whole and is listed.
        if (operation == "upload") {
            QVERIFY(!QFile::exists(server->path(order[2])));
            QCOMPARE(server->readFile(order[0]), bytes);
            QVERIFY(entryNames(lvRem(w)).contains(order[0]));
        } else if (operation == "download") {
            // Download: neither the second, partly received file nor the third is left under its
            // name, while the first is saved and listed.
            QVERIFY(!QFile::exists(local + "/" + order[2]));
            QVERIFY(!QFile::exists(local + "/" + order[1]));
            QVERIFY(entryNames(lvLoc(w)).contains(order[0]));
            QVERIFY(!entryNames(lvLoc(w)).contains(order[2]));
        } else {
            // Delete: the third file stays on the server and in the list, and the first is gone.
            QVERIFY(QFile::exists(server->path(order[2])));
            QVERIFY(!entryNames(lvRem(w)).contains(order[0]));
            QVERIFY(entryNames(lvRem(w)).contains(order[2]));
        }
        QVERIFY(!w->findChild<QWidget*>("picXfer")->isVisible());

        // The next operation runs whole.
        const QString next = operation == "upload" ? order[0] : order[2];
        dialogs.answer(MsgAnswer::Yes);
        selectEntries(lvRem(w), {next});
        trigger(w, "mnuLVRemDelete");
        QVERIFY(!QFile::exists(server->path(next)));
        QVERIFY(!entryNames(lvRem(w)).contains(next));
        w->close();
    }

    void downloadProgressReachesTheSize() {
        FtpServer::Options options;
        // 10,000,000 bytes per second against 20,000,000 bytes gives about two seconds, long
        // enough for several progress reports.
        options.throttleBytesPerSecond = 10'000'000;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        const qint64 size = 20'000'000;
        server->writeFile("big.bin", QByteArray(size, 'z'));
        const QString local = freshDir();
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        // The spy is attached before the trigger, so it catches every progress report of this
        // download.
        QSignalSpy progress(&w->Inet1(), &Inet::Progress);
        auto* line = w->findChild<QLabel*>("lblXferBytes");
        selectEntries(lvRem(w), {"big.bin"});
        trigger(w, "mnuLVRemDownload");
        QCOMPARE(QFileInfo(local + "/big.bin").size(), size);
        QVERIFY(progress.size() >= 2);
        // The last report gives the full size for both of its values, bytes done and total.
        QCOMPARE(progress.last().at(0).toLongLong(), size);
        QCOMPARE(progress.last().at(1).toLongLong(), size);
        // The line shows the last report (the panel's texts follow within a tenth of a second).
        QTRY_VERIFY2(line->text().startsWith("20 MB of 20 MB"), qPrintable(line->text()));
        // The same label ends with the file count, here one file of one.
        QVERIFY(line->text().endsWith("file 1 of 1"));
        w->close();
    }
};

CORVALA_TEST_MAIN(TransferOpsTest)
#include "tst_transferops.moc"
