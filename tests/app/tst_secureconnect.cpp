// The main window over FTP with TLS: the padlock beside the connection light, the question about an
// unknown certificate while the user may press Disconnect or Exit, and a catalogue run over FTPS.
#include "FtpServer.h"
#include "MainListNames.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "SshServer.h"
#include "TestCertificates.h"
#include "app/mainwindow/SecurityIndicator.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CatalogDatabase.h"
#include "catalog/ReportViewer.h"
#include "catalog/frmReport.h"
#include "database/Database.h"
#include "platform/Directories.h"
#include "platform/Operation.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "remote/Inet.h"
#include "remote/TrustStore.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

using Tls = FtpServer::Options::Tls;

namespace {

void connectWith(frmMain& w, const QString& address, const FtpServer& server) {
    QString host = address, login = server.user(), pass = server.password(), dir, no = QStringLiteral("no");
    w.DoHeaderGrab(host, login, pass, dir, no);
}

std::unique_ptr<FtpServer> tlsServer(Tls tls) {
    FtpServer::Options options;
    options.tls = tls;
    return FtpServer::start(FtpServer::Kind::Vsftpd, options);
}

int catalogRowCount() {
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(Directories::dataFile(QStringLiteral("photocat.mdb")));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT count(*) FROM photolog"), db);
            if (query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

} // namespace

class SecureConnectTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gTempDir = TempDirectory::settle(); }

    void init() {
        QFile::remove(Settings::filePath());
        QFile::remove(TrustStore::certificates().filePath());
        Settings::Keys::TempDir.write(gTempDir);
    }

    // The padlock names the protocol of an encrypted session and says so when the password went in
    // clear; it goes with the session.
    void padlock() {
        ScriptedDialogs dialogs;
        auto secure = tlsServer(Tls::Explicit);
        QVERIFY2(secure, qPrintable(FtpServer::lastError()));
        FTP_SERVER_START(plain, FtpServer::Kind::Pyftpdlib);
        secure->writeFile("a.jpg", "x");
        frmMain w;
        w.show();
        QVERIFY(w.imgLock->isHidden());

        dialogs.answerIdentity(IdentityAnswer::Trust);
        connectWith(w, secure->address(), *secure); // a bare host: asks for TLS
        QCOMPARE(listedSorted(w), QStringList{QStringLiteral("a.jpg")});
        QVERIFY(w.imgLock->isVisible());
        QVERIFY(w.imgLock->encrypted());
        QVERIFY2(w.imgLock->toolTip().startsWith(QLatin1String("FTP over TLS 1.")),
                 qPrintable(w.imgLock->toolTip()));

        connectWith(w, plain->address(), *plain);
        QCOMPARE(w.lblStat->text(), QStringLiteral("Connected"));
        QVERIFY(!w.imgLock->encrypted());
        QCOMPARE(w.imgLock->toolTip(), QStringLiteral("Not encrypted: the password was sent in clear"));

        w.toolbarButton(QStringLiteral("disc"))->trigger();
        QTRY_VERIFY(w.imgLock->isHidden());
        QCOMPARE(dialogs.pendingAnswers(), 0);
    }

    // A click on the padlock shows the session's certificate and how it was trusted; a trust the user
    // gave can be forgotten there, once confirmed, and the next connect asks again. A certificate an
    // authority vouched for names the authority, and there is nothing to forget.
    void padlockDetails() {
        ScriptedDialogs dialogs;
        FtpServer::Options options;
        options.tls = Tls::Explicit;
        options.certificate = TestCertificates::selfSigned();
        FTP_SERVER_START(server, FtpServer::Kind::Vsftpd, options);
        frmMain w;
        w.show();
        dialogs.answerIdentity(IdentityAnswer::Trust);
        connectWith(w, server->address(), *server);
        QTRY_VERIFY(w.imgLock->isVisible());
        QVERIFY2(w.imgLock->toolTip().endsWith(QLatin1String("\nTrusted by you")),
                 qPrintable(w.imgLock->toolTip()));

        dialogs.answerIdentity(IdentityAnswer::Cancel); // closes the details
        QTest::mouseClick(w.imgLock, Qt::LeftButton);
        const Prompt details = dialogs.prompts().last();
        QVERIFY(details.identityDetails && details.identityForgettable);
        const QString trustedOn =
            QLocale::c().toString(QDateTime::currentDateTimeUtc().date(), QStringLiteral("d MMMM yyyy"));
        for (const QString& shown : {QStringLiteral("FTP over TLS 1."),
                                     QStringLiteral("Subject: O=Corvala self-signed first,CN=127.0.0.1"),
                                     QStringLiteral("SHA-256 fingerprint: ") +
                                         TestCertificates::opensslFingerprint(TestCertificates::selfSigned()),
                                     QStringLiteral("Trusted by you on ") + trustedOn + QLatin1Char('.')})
            QVERIFY2(details.text.contains(shown), qPrintable(details.text));
        QVERIFY(TrustStore::certificates().find(server->host(), server->port()));

        // Forgetting asks first; No keeps the trust.
        dialogs.answerIdentity(IdentityAnswer::Remove);
        dialogs.answer(MsgAnswer::No);
        w.mnuSecurity->trigger();
        QVERIFY(TrustStore::certificates().find(server->host(), server->port()));
        dialogs.answerIdentity(IdentityAnswer::Remove);
        dialogs.answer(MsgAnswer::Yes);
        QTest::mouseClick(w.imgLock, Qt::LeftButton);
        QVERIFY(!TrustStore::certificates().find(server->host(), server->port()));
        QVERIFY(w.imgLock->isHidden());

        // The next connect asks again.
        const auto asked = dialogs.prompts().size();
        dialogs.answerIdentity(IdentityAnswer::Trust);
        connectWith(w, server->address(), *server);
        QTRY_VERIFY(w.imgLock->isVisible());
        QCOMPARE(dialogs.prompts().size(), asked + 1);
        QVERIFY(!dialogs.prompts().last().identityDetails);

        // Vouched for by an authority: said so, nothing stored to forget.
        qputenv("SSL_CERT_FILE", QFile::encodeName(TestCertificates::authority()));
        options.certificate = TestCertificates::signedByAuthority();
        FTP_SERVER_START(vouched, FtpServer::Kind::Vsftpd, options);
        connectWith(w, vouched->address(), *vouched);
        QTRY_VERIFY(w.imgLock->isVisible());
        QVERIFY2(w.imgLock->toolTip().endsWith(QLatin1String("\nVerified by Corvala Test Authority")),
                 qPrintable(w.imgLock->toolTip()));
        dialogs.answerIdentity(IdentityAnswer::Cancel);
        QTest::mouseClick(w.imgLock, Qt::LeftButton);
        QVERIFY(!dialogs.prompts().last().identityForgettable);
        QVERIFY2(dialogs.prompts().last().text.contains(
                     QStringLiteral("Verified by the authority \"Corvala Test Authority\".")),
                 qPrintable(dialogs.prompts().last().text));
        qunsetenv("SSL_CERT_FILE");
        QCOMPARE(dialogs.pendingAnswers(), 0);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
    }

    // Disconnect while the question about the certificate is open: the connect ends quietly, with
    // nothing sent and nothing stored, whatever the dialog answers afterwards.
    void disconnectWhileTheQuestionIsOpen() {
        ScriptedDialogs dialogs;
        auto server = tlsServer(Tls::Implicit);
        QVERIFY2(server, qPrintable(FtpServer::lastError()));
        frmMain w;
        w.show();
        dialogs.answerIdentity([&] {
            w.toolbarButton(QStringLiteral("disc"))->trigger();
            return IdentityAnswer::Trust;
        });
        connectWith(w, QStringLiteral("ftps://") + server->address(), *server);
        QCOMPARE(w.lblStat->text(), QStringLiteral("Not Connected"));
        QVERIFY(w.LV->topLevelItemCount() == 0);
        QVERIFY(!w.Inet1().operations().busy());
        QVERIFY(!QFile::exists(TrustStore::certificates().filePath()));
        for (const QByteArray& command : server->receivedCommands())
            QVERIFY2(!command.startsWith("PASS") && !command.startsWith("USER"), command.constData());
        QCOMPARE(dialogs.messageTexts(), QStringList());
    }

    // A certificate the user did not trust ends the connect with a message that says so, and never
    // asks the user to check a password that was not sent.
    void refusedCertificateIsNoPasswordProblem() {
        ScriptedDialogs dialogs;
        auto server = tlsServer(Tls::Explicit);
        QVERIFY2(server, qPrintable(FtpServer::lastError()));
        frmMain w;
        w.show();
        dialogs.answerIdentity(IdentityAnswer::Cancel);
        dialogs.answer(MsgAnswer::Ok);
        connectWith(w, server->address(), *server);
        QCOMPARE(dialogs.last().title, QStringLiteral("Unable to connect."));
        const QString text = dialogs.last().text;
        QVERIFY2(text.startsWith(
                     QStringLiteral("Not connected to '") + server->address() +
                     QStringLiteral("': the server's identity was not accepted, and no password "
                                    "was sent.\nThe server's certificate is not trusted: self-signed")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("password are correct")), qPrintable(text));
        QCOMPARE(server->logins(), 0);
        QCOMPARE(dialogs.pendingAnswers(), 0);
    }

    // The same over SFTP: Disconnect at the host key question; no password reaches sshd.
    void disconnectWhileTheHostKeyQuestionIsOpen() {
        ScriptedDialogs dialogs;
        SSH_SERVER_START(server);
        frmMain w;
        w.show();
        dialogs.answerIdentity([&] {
            w.toolbarButton(QStringLiteral("disc"))->trigger();
            return IdentityAnswer::Trust;
        });
        QString host = server->address(), login = server->user(), pass = server->password(), dir,
                no = QStringLiteral("no");
        w.DoHeaderGrab(host, login, pass, dir, no);
        QCOMPARE(w.lblStat->text(), QStringLiteral("Not Connected"));
        QVERIFY(!w.Inet1().operations().busy());
        QVERIFY(!TrustStore::hostKeys().find(server->host(), server->port()));
        QVERIFY(!server->sawPasswordAttempt());
        QCOMPARE(dialogs.messageTexts(), QStringList());
    }

    // Exit while the question is open: the window closes once the connect has unwound.
    void exitWhileTheQuestionIsOpen() {
        ScriptedDialogs dialogs;
        auto server = tlsServer(Tls::Implicit);
        QVERIFY2(server, qPrintable(FtpServer::lastError()));
        QPointer<frmMain> w = new frmMain;
        w->show();
        dialogs.answerIdentity([&] {
            w->mnuexit->trigger();
            return IdentityAnswer::Trust;
        });
        connectWith(*w, QStringLiteral("ftps://") + server->address(), *server);
        QTRY_VERIFY(w.isNull());
        QVERIFY(!QFile::exists(TrustStore::certificates().filePath()));
        QCOMPARE(dialogs.messageTexts(), QStringList());
    }

    // A catalogue run walks the server over FTPS and writes its rows.
    void catalogueOverFtps() {
        ScriptedDialogs dialogs;
        auto server = tlsServer(Tls::Implicit);
        QVERIFY2(server, qPrintable(FtpServer::lastError()));
        for (const char* file : {"a.jpg", "images/b.gif", "images/old/c.jpg", "notes.txt"})
            server->writeFile(QLatin1String(file), "x");
        catalogHandle().close();
        QFile::remove(Directories::dataFile(QStringLiteral("photocat.mdb")));
        Settings::Keys::AhowReportDef.write(QStringLiteral("Yes"));
        frmMain w;
        w.show();
        dialogs.answerIdentity(IdentityAnswer::Trust);
        connectWith(w, QStringLiteral("ftps://") + server->address(), *server);
        QCOMPARE(w.lblStat->text(), QStringLiteral("Connected"));
        w.mnuCatalogPhotos->trigger();
        QTRY_COMPARE(catalogRowCount(), 3);
        QCOMPARE(dialogs.pendingAnswers(), 0);
        ReportViewer::holder().unload();
    }
};

CORVALA_TEST_MAIN(SecureConnectTest)
#include "tst_secureconnect.moc"
