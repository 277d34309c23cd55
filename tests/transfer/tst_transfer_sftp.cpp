// The transfer window over SFTP: upload, download, delete, rename and make directory, each checked
// on the server's disk and on the local disk; several files at once on several connections.
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "SshServer.h"
#include "TransferFixture.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "remote/TrustStore.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

void setConnections(int count) {
    Settings::Keys::TransferConnections.write(QString::number(count));
}

} // namespace

class TransferSftpTest : public QObject {
    Q_OBJECT
    Sandbox m_box;

private Q_SLOTS:
    void init() { QFile::remove(Settings::filePath()); }
    void everyCommandOverSftp();
    void fourConnectionsMoveEveryFileWhole_data();
    void fourConnectionsMoveEveryFileWhole();
    void copiesNeverTakeAnotherKey();
};

void TransferSftpTest::everyCommandOverSftp() {
    SSH_SERVER_START(server);
    server->makeDir("my images");
    server->writeFile("my images/on server.jpg", "server bytes");
    server->writeFile("my images/old name.jpg", "old");
    server->writeFile("my images/doomed.jpg", "doomed");
    const QString local = m_box.makeDir("local");
    writeLocal(local + "/up load.jpg", "local bytes");
    SftpMainStandIn main(*server);
    ScriptedDialogs dialogs;
    auto w = openTransferWindow(main, local);
    QVERIFY(entryNames(lvRem(w)).contains("my images/"));
    selectEntries(lvRem(w), {"my images/"});
    Q_EMIT lvRem(w)->itemDoubleClicked(lvRem(w)->currentItem(), 0);
    QTRY_VERIFY(entryNames(lvRem(w)).contains("on server.jpg"));

    dialogs.answer(MsgAnswer::Yes);
    selectEntries(lvLoc(w), {"up load.jpg"});
    trigger(w, "mnuLVLocUpload");
    QCOMPARE(server->readFile("my images/up load.jpg"), QByteArray("local bytes"));

    selectEntries(lvRem(w), {"on server.jpg"});
    trigger(w, "mnuLVRemDownload");
    QCOMPARE(readLocal(local + "/on server.jpg"), QByteArray("server bytes"));

    dialogs.answer(MsgAnswer::Yes);
    selectEntries(lvRem(w), {"doomed.jpg"});
    trigger(w, "mnuLVRemDelete");
    QVERIFY(!QFile::exists(server->path("my images/doomed.jpg")));

    selectEntries(lvRem(w), {"old name.jpg"});
    dialogs.answerInput(QStringLiteral("new \"name\".jpg"));
    dialogs.answer(MsgAnswer::Yes);
    trigger(w, "mnuLvRemRename");
    QCOMPARE(server->readFile("my images/new \"name\".jpg"), QByteArray("old"));
    QVERIFY(!QFile::exists(server->path("my images/old name.jpg")));

    dialogs.answerInput(QStringLiteral("new dir"));
    trigger(w, "mnuLVRemMakeDir");
    QVERIFY(QFileInfo(server->path("my images/new dir")).isDir());

    QStringList listed = entryNames(lvRem(w));
    listed.sort();
    QCOMPARE(listed, QStringList({"new \"name\".jpg", "new dir/", "on server.jpg", "up load.jpg"}));
    QCOMPARE(dialogs.pendingAnswers(), 0);
    w->close();
}

void TransferSftpTest::fourConnectionsMoveEveryFileWhole_data() {
    QTest::addColumn<bool>("upload");
    QTest::newRow("upload") << true;
    QTest::newRow("download") << false;
}

// The copies log in with the key the window's session trusted: no question, and every file whole.
void TransferSftpTest::fourConnectionsMoveEveryFileWhole() {
    QFETCH(bool, upload);
    SSH_SERVER_START(server);
    setConnections(4);
    const QMap<QString, QByteArray> files = sampleFiles();
    const QString local = m_box.makeDir(upload ? "up" : "down");
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        if (upload)
            writeLocal(local + "/" + file.key(), file.value());
        else
            server->writeFile(file.key(), file.value());
    }
    SftpMainStandIn main(*server);
    ScriptedDialogs dialogs;
    auto w = openTransferWindow(main, local);
    if (upload) {
        selectEntries(lvLoc(w), files.keys());
        dialogs.answer(MsgAnswer::Yes);
        trigger(w, "mnuLVLocUpload");
    } else {
        selectEntries(lvRem(w), files.keys());
        trigger(w, "mnuLVRemDownload");
    }
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        QCOMPARE(upload ? server->readFile(file.key()) : readLocal(local + "/" + file.key()), file.value());
    // The window's session and three copies. (libcurl takes an empty file's zero bytes on a reused SFTP
    // connection for a dead connection and logs in afresh: one login more for "empty.bin".)
    QVERIFY2(server->log().count("Accepted password for") >= 4, server->log().constData());
    QCOMPARE(dialogs.count(Prompt::Kind::Identity), 0);
    QCOMPARE(dialogs.pendingAnswers(), 0);
    w->close();
}

// The server's key changes while the window's session is open: the copies meet the new key and send
// no password; the window warns once, as its own connect would, with both keys; the transfer stops and
// nothing is stored.
void TransferSftpTest::copiesNeverTakeAnotherKey() {
    SSH_SERVER_START(server);
    setConnections(4);
    QMap<QString, QByteArray> files = sampleFiles();
    // An empty file would make the window's session log in afresh (see above), and meet the new key.
    files.remove(QStringLiteral("empty.bin"));
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        server->writeFile(file.key(), file.value());
    const QString local = m_box.makeDir("changed");
    SftpMainStandIn main(*server);
    ScriptedDialogs dialogs;
    auto w = openTransferWindow(main, local);
    QCOMPARE(server->log().count("Accepted password for"), 1);
    const QString trusted = server->hostKeyFingerprint();
    QVERIFY2(server->replaceHostKey(), qPrintable(SshServer::lastError()));
    QVERIFY(server->hostKeyFingerprint() != trusted);

    dialogs.answerIdentity(IdentityAnswer::Cancel); // the warning
    dialogs.answer(MsgAnswer::Ok);                  // the transfer's report
    selectEntries(lvRem(w), files.keys());
    trigger(w, "mnuLVRemDownload");
    QCOMPARE(dialogs.pendingAnswers(), 0);
    QCOMPARE(dialogs.count(Prompt::Kind::Identity), 1);
    const Prompt& warning = dialogs.prompts().first();
    QVERIFY(warning.identityChanged);
    QVERIFY2(warning.text.contains(trusted) && warning.text.contains(server->hostKeyFingerprint()),
             qPrintable(warning.text));
    QVERIFY2(dialogs.last().text.contains("Host key changed"), qPrintable(dialogs.last().text));
    QCOMPARE(server->log().count("Accepted password for"), 1);
    QVERIFY(!server->log().contains("Failed password"));
    const auto stored = TrustStore::hostKeys().find(server->host(), server->port());
    QVERIFY(!stored || stored->fingerprint == trusted);
    w->close();
}

CORVALA_TEST_MAIN(TransferSftpTest)
#include "tst_transfer_sftp.moc"
