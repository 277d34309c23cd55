// The transfer window over SFTP: upload, download, delete, rename and make directory, each checked
// on the server's disk and on the local disk.
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "SshServer.h"
#include "TransferFixture.h"
#include "platform/Settings.h"
#include "remote/Inet.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

// The main window's control on the SFTP server, its host key trusted as the user did at connect.
class SftpMainStandIn : public MainWindowLink {
public:
    explicit SftpMainStandIn(const SshServer& server) {
        inet.setRemoteHost(server.address());
        inet.setUserName(server.user());
        inet.setPassword(server.password());
        ServerIdentity key;
        key.kind = ServerIdentity::Kind::HostKey;
        key.host = server.host();
        key.port = server.port();
        key.keyType = server.hostKeyType();
        key.fingerprint = server.hostKeyFingerprint();
        inet.acceptIdentity(key);
    }
    void DoHeaderGrab(QString&, QString&, QString&, QString&, QString&) override {}
    Inet& Inet1() override { return inet; }
    void showLocalPhoto(const QString&) override {}

    Inet inet;
};

} // namespace

class TransferSftpTest : public QObject {
    Q_OBJECT
    Sandbox m_box;

private Q_SLOTS:
    void init() { QFile::remove(Settings::filePath()); }
    void everyCommandOverSftp();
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

CORVALA_TEST_MAIN(TransferSftpTest)
#include "tst_transfer_sftp.moc"
