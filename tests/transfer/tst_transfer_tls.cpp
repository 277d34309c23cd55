// The transfer window over FTP with TLS: its own control takes the main control's address with its
// scheme and what the user trusted there, and every file operation reaches the server's disk.
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "TestCertificates.h"
#include "TransferFixture.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/TrustStore.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using Tls = FtpServer::Options::Tls;
// Registering the enum lets QTest::addColumn<Tls> and QFETCH carry it in the rows of
// everyOperation_data.
Q_DECLARE_METATYPE(Tls)

class TransferTlsTest : public QObject {
    Q_OBJECT
    Sandbox m_box;
    // Incremented before each makeDir call, so every test function and every data row gets a local
    // directory with a name of its own inside the one sandbox.
    int m_dirs = 0;

private Q_SLOTS:
    // Runs before each test function and each data row: with no settings or stored certificates
    // left over, the Trust answer scripted below is needed again, and the single prompt counted
    // later comes from this row.
    void init() {
        QFile::remove(Settings::filePath());
        QFile::remove(TrustStore::certificates().filePath());
    }

    void everyOperation_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<Tls>("tls");
        QTest::newRow("ftps") << QStringLiteral("ftps://") << Tls::Implicit;
        QTest::newRow("ftpes") << QStringLiteral("ftpes://") << Tls::Explicit;
    }

    void everyOperation() {
        QFETCH(QString, scheme);
        QFETCH(Tls, tls);
        FtpServer::Options options;
        options.tls = tls;
        // With TLS required by the server, the listing and the Encrypted() check below can only
        // pass over an encrypted session.
        options.tlsRequired = true;
        FTP_SERVER_START(server, FtpServer::Kind::Vsftpd, options);
        server->writeFile("old.jpg", "old");
        server->writeFile("gone.jpg", "gone");
        server->writeFile("fetch.jpg", "server bytes");
        const QString local = m_box.makeDir(QStringLiteral("local%1").arg(++m_dirs));
        QFile upload(local + "/up.jpg");
        QVERIFY(upload.open(QIODevice::WriteOnly));
        upload.write("uploaded bytes");
        upload.close();

        // The main window connected and its user trusted the certificate there.
        MainStandIn main(*server);
        main.inet.setRemoteHost(scheme + server->address());
        ScriptedDialogs dialogs;
        dialogs.answerIdentity(IdentityAnswer::Trust);
        {
            // The listing on the main control is what raises the certificate question the Trust
            // answer settles; the block ends the operation before the transfer window opens.
            InetOperation operation(main.inet);
            operation.run(FtpCommand::list());
        }
        QVERIFY(main.inet.Encrypted());

        // The transfer window asks nothing more.
        auto w = openTransferWindow(main, local);
        QVERIFY(entryNames(lvRem(w)).contains(QStringLiteral("old.jpg")));
        // The one prompt is the main control's certificate question, so the window's own control
        // reused that trust without asking.
        QCOMPARE(dialogs.prompts().size(), 1);

        selectEntries(lvLoc(w), {QStringLiteral("up.jpg")});
        // Scripted answers are queued before the action that raises their dialog; this Yes answers
        // the upload's confirmation.
        dialogs.answer(MsgAnswer::Yes);
        trigger(w, "mnuLVLocUpload");
        QCOMPARE(server->readFile("up.jpg"), QByteArray("uploaded bytes"));

        selectEntries(lvRem(w), {QStringLiteral("fetch.jpg")});
        trigger(w, "mnuLVRemDownload");
        QCOMPARE(readLocal(local + "/fetch.jpg"), QByteArray("server bytes"));

        selectEntries(lvRem(w), {QStringLiteral("gone.jpg")});
        dialogs.answer(MsgAnswer::Yes);
        trigger(w, "mnuLVRemDelete");
        QVERIFY(!QFile::exists(server->path("gone.jpg")));

        selectEntries(lvRem(w), {QStringLiteral("old.jpg")});
        // The rename takes the new name from the input dialog, then a Yes confirmation, in that
        // order.
        dialogs.answerInput(QStringLiteral("new.jpg"));
        dialogs.answer(MsgAnswer::Yes);
        trigger(w, "mnuLvRemRename");
        QCOMPARE(server->readFile("new.jpg"), QByteArray("old"));
        QVERIFY(!QFile::exists(server->path("old.jpg")));

        dialogs.answerInput(QStringLiteral("made"));
        trigger(w, "mnuLVRemMakeDir");
        QVERIFY(QFileInfo(server->path("made")).isDir());

        QCOMPARE(dialogs.pendingAnswers(), 0);
        // A dialog that appeared without a scripted answer would be listed here.
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        w->close();
    }

    // The server's certificate changes while the window is open (the test server reads it for each session):
    // the connections a parallel transfer adds are refused before any login, the warning of a changed
    // identity is the window's, once, and the transfer stops.
    void changedCertificateStopsAParallelTransfer() {
        // The certificate lives in a temporary directory so the test can overwrite the file while
        // the server runs; the directory goes at the end of the function.
        QTemporaryDir certificates;
        FtpServer::Options options;
        options.tls = Tls::Explicit;
        options.tlsRequired = true;
        options.certificate = TestCertificates::copyInto(TestCertificates::selfSigned(), certificates.path());
        QVERIFY(options.certificate.isValid());
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        const QStringList names{"1.jpg", "2.jpg", "3.jpg", "4.jpg"};
        for (const QString& name : names)
            server->writeFile(name, QByteArray(200'000, 'x'));
        const QString local = m_box.makeDir(QStringLiteral("local%1").arg(++m_dirs));
        // Four connections with four files, so the parallel transfer adds connections beside the
        // window's own.
        Settings::Keys::TransferConnections.write(QStringLiteral("4"));

        MainStandIn main(*server);
        main.inet.setRemoteHost(QStringLiteral("ftpes://") + server->address());
        ScriptedDialogs dialogs;
        // The trust store was emptied in init, so the window's own connect asks about the first
        // certificate and is trusted here.
        dialogs.answerIdentity(IdentityAnswer::Trust);
        auto w = openTransferWindow(main, local);
        QVERIFY(entryNames(lvRem(w)).contains(QStringLiteral("1.jpg")));
        // Compared after the download: an equal count shows the added connections never logged in.
        const auto loginsBefore = server->logins();

        QVERIFY(TestCertificates::overwrite(options.certificate, TestCertificates::otherSelfSigned()));
        // The warning comes first and the report of the stopped transfer last, matching the order
        // of these answers.
        dialogs.answerIdentity(IdentityAnswer::Cancel); // the warning
        dialogs.answer(MsgAnswer::Ok);                  // the transfer's report
        selectEntries(lvRem(w), names);
        trigger(w, "mnuLVRemDownload");
        QCOMPARE(dialogs.pendingAnswers(), 0);
        const QList<Prompt>& prompts = dialogs.prompts();
        // Counting every prompt, including the first trust question, exactly one reports a changed
        // identity.
        QCOMPARE(std::count_if(prompts.cbegin(), prompts.cend(),
                               [](const Prompt& p) { return p.identityChanged; }),
                 1);
        const auto warning =
            std::find_if(prompts.cbegin(), prompts.cend(), [](const Prompt& p) { return p.identityChanged; });
        // The warning must show the fingerprints of both the old and the new certificate.
        for (const TestCertificates::Pair& pair :
             {TestCertificates::selfSigned(), TestCertificates::otherSelfSigned()})
            QVERIFY2(warning->text.contains(TestCertificates::opensslFingerprint(pair)),
                     qPrintable(warning->text));
        QVERIFY2(prompts.last().text.contains("The server's identity changed"),
                 qPrintable(prompts.last().text));
        QCOMPARE(server->logins(), loginsBefore);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        w->close();
    }
};

CORVALA_TEST_MAIN(TransferTlsTest)
#include "tst_transfer_tls.moc"
