#include "ErrorCapture.h"
#include "FtpServer.h"
#include "Sandbox.h"
#include "TestCertificates.h"
#include "platform/AppError.h"
#include "platform/Operation.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/TrustStore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using Tls = FtpServer::Options::Tls;

namespace {

// How a test reaches a server: the address's scheme and the server that speaks it.
struct Protocol {
    QString scheme; // "" for a bare host
    FtpServer::Kind kind = FtpServer::Kind::Pyftpdlib;
    Tls tls = Tls::Explicit;
};

ScriptedDialogs& dialogsOfTest() {
    return static_cast<ScriptedDialogs&>(dialogs());
}

void pointAt(Inet& inet, const FtpServer& server, const QString& scheme) {
    inet.setRequestTimeout(30);
    inet.setRemotePort(21);
    inet.setRemoteHost(scheme + server.address());
    inet.setUserName(server.user());
    inet.setPassword(server.password());
}

// Runs one command as the windows do, with the question asked in between; the error's number (0
// when none) and the control's cause.
int runCommand(Inet& inet, const FtpCommand& command) {
    return errorNumberOf([&] {
        InetOperation operation(inet);
        operation.run(command);
    });
}

bool sentCredentials(const FtpServer& server) {
    for (const QByteArray& command : server.receivedCommands()) {
        if (command.startsWith("USER") || command.startsWith("PASS"))
            return true;
    }
    return false;
}

const Prompt* lastIdentityPrompt() {
    const QList<Prompt>& prompts = dialogsOfTest().prompts();
    for (auto prompt = prompts.crbegin(); prompt != prompts.crend(); ++prompt) {
        if (prompt->kind == Prompt::Kind::Identity)
            return &*prompt;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Protocol)
Q_DECLARE_METATYPE(TestCertificates::Pair)

// FTP over TLS: the server's identity is settled before any credential leaves, by the system's
// trust store or by the user, once; a change is refused loudly.
class InetTlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void trustOnFirstUse_data();
    void trustOnFirstUse();
    void cancelAtTheQuestionSendsNoPassword_data();
    void cancelAtTheQuestionSendsNoPassword();
    void changedCertificateIsRefused_data();
    void changedCertificateIsRefused();
    void vouchedCertificates_data();
    void vouchedCertificates();
    void encryptionOfPlainAddresses();
    void copiesSpeakWhatTheLoginSettled();
    void tlsAddressOfAPlainServer_data();
    void tlsAddressOfAPlainServer();
    void cancelWhileTheQuestionIsOpen();
    void rangedReadsKeepTheirControl_data();
    void rangedReadsKeepTheirControl();

private:
    std::unique_ptr<FtpServer> start(const Protocol& protocol, const TestCertificates::Pair& certificate,
                                     int port = 0);
    void addProtocolRows();
};

void InetTlsTest::init() {
    QFile::remove(TrustStore::certificates().filePath());
    qunsetenv("CORVALA_TEST_CA");
    dialogsOfTest().clear();
}

void InetTlsTest::cleanup() {
    QVERIFY2(dialogsOfTest().unexpected().isEmpty(), qPrintable(dialogsOfTest().unexpected()));
    QCOMPARE(dialogsOfTest().pendingAnswers(), 0);
}

std::unique_ptr<FtpServer> InetTlsTest::start(const Protocol& protocol,
                                              const TestCertificates::Pair& certificate, int port) {
    FtpServer::Options options;
    options.tls = protocol.tls;
    options.tlsRequired = protocol.scheme == QLatin1String("ftpes://");
    options.certificate = certificate;
    options.port = port;
    return FtpServer::start(protocol.kind, options);
}

void InetTlsTest::addProtocolRows() {
    QTest::addColumn<Protocol>("protocol");
    QTest::newRow("ftpes") << Protocol{QStringLiteral("ftpes://"), FtpServer::Kind::Pyftpdlib, Tls::Explicit};
    QTest::newRow("ftps") << Protocol{QStringLiteral("ftps://"), FtpServer::Kind::Vsftpd, Tls::Implicit};
    QTest::newRow("bare host, AUTH TLS") << Protocol{QString(), FtpServer::Kind::Pyftpdlib, Tls::Explicit};
}

#define START_TLS_SERVER(var, protocol, certificate, ...)                                                    \
    auto var = start(protocol, certificate __VA_OPT__(, ) __VA_ARGS__);                                      \
    do {                                                                                                     \
        if (!var) {                                                                                          \
            const QByteArray why_ = FtpServer::lastError().toUtf8();                                         \
            if (why_.startsWith("unavailable"))                                                              \
                QSKIP(why_.constData());                                                                     \
            QFAIL(why_.constData());                                                                         \
        }                                                                                                    \
    } while (false)

void InetTlsTest::trustOnFirstUse_data() {
    addProtocolRows();
}

void InetTlsTest::trustOnFirstUse() {
    QFETCH(Protocol, protocol);
    START_TLS_SERVER(server, protocol, TestCertificates::selfSigned());
    {
        Inet inet;
        pointAt(inet, *server, protocol.scheme);
        dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("first"))), 0);
        QVERIFY(QDir(server->path(QStringLiteral("first"))).exists());
        const Prompt* question = lastIdentityPrompt();
        QVERIFY(question);
        QVERIFY(!question->identityChanged);
        for (const QString& shown :
             {QStringLiteral("127.0.0.1:") + QString::number(server->port()), QStringLiteral("Subject: "),
              QStringLiteral("Corvala self-signed first"), QStringLiteral("Issuer: "),
              QStringLiteral("Valid from: "), QStringLiteral("Valid until: "),
              QStringLiteral("SHA-256 fingerprint: SHA256:")})
            QVERIFY2(question->text.contains(shown), qPrintable(question->text));
        QVERIFY(inet.Encrypted());
        QVERIFY2(inet.Encryption().startsWith(QLatin1String("FTP over TLS 1.")),
                 qPrintable(inet.Encryption()));
    }
    // The store names the server by host and port, in a line a person can read.
    QFile stored(TrustStore::certificates().filePath());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(stored.readAll().startsWith(
        QStringLiteral("127.0.0.1 %1 certificate SHA256:").arg(server->port()).toUtf8()));
    QCOMPARE(QFile::permissions(stored.fileName()) &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                  QFileDevice::WriteOther | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                  QFileDevice::ExeOther),
             QFileDevice::Permissions());

    // Another control, later: the same certificate is accepted without a question.
    Inet later;
    pointAt(later, *server, protocol.scheme);
    const int before = int(dialogsOfTest().prompts().size());
    QCOMPARE(runCommand(later, FtpCommand::mkdir(QStringLiteral("second"))), 0);
    QVERIFY(QDir(server->path(QStringLiteral("second"))).exists());
    QCOMPARE(dialogsOfTest().prompts().size(), before);
}

void InetTlsTest::cancelAtTheQuestionSendsNoPassword_data() {
    addProtocolRows();
}

void InetTlsTest::cancelAtTheQuestionSendsNoPassword() {
    QFETCH(Protocol, protocol);
    START_TLS_SERVER(server, protocol, TestCertificates::selfSigned());
    Inet inet;
    pointAt(inet, *server, protocol.scheme);
    dialogsOfTest().answerIdentity(IdentityAnswer::Cancel);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("never"))), int(ErrorNumber::CannotConnect));
    QVERIFY(inet.ConnectFailed());
    QVERIFY2(inet.ResponseInfo().startsWith(QLatin1String("The server's certificate is not trusted: ")),
             qPrintable(inet.ResponseInfo()));
    QVERIFY2(inet.ConnectCause().startsWith(QLatin1String("The server's certificate is not trusted: ")),
             qPrintable(inet.ConnectCause()));
    QVERIFY(!QDir(server->path(QStringLiteral("never"))).exists());
    QVERIFY(!sentCredentials(*server));
    QVERIFY(!QFile::exists(TrustStore::certificates().filePath()));
}

void InetTlsTest::changedCertificateIsRefused_data() {
    addProtocolRows();
}

void InetTlsTest::changedCertificateIsRefused() {
    QFETCH(Protocol, protocol);
    int port = 0;
    QString trusted;
    {
        START_TLS_SERVER(first, protocol, TestCertificates::selfSigned());
        port = first->port();
        Inet inet;
        pointAt(inet, *first, protocol.scheme);
        dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("a"))), 0);
        trusted = TrustStore::certificates().find(first->host(), port)->fingerprint;
    }
    // The same host and port with another key.
    START_TLS_SERVER(server, protocol, TestCertificates::otherSelfSigned(), port);
    Inet inet;
    pointAt(inet, *server, protocol.scheme);
    dialogsOfTest().answerIdentity(IdentityAnswer::Cancel);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("b"))), int(ErrorNumber::CannotConnect));
    QVERIFY2(inet.ResponseInfo().startsWith(QLatin1String("The server's identity changed: ")),
             qPrintable(inet.ResponseInfo()));
    QVERIFY2(inet.ConnectCause().startsWith(QLatin1String("The server's identity changed: ")),
             qPrintable(inet.ConnectCause()));
    const Prompt* warning = lastIdentityPrompt();
    QVERIFY(warning && warning->identityChanged);
    QVERIFY2(warning->text.contains(QStringLiteral("Trusted SHA-256 fingerprint: ") + trusted),
             qPrintable(warning->text));
    QVERIFY(warning->text.contains(QLatin1String("SHA-256 fingerprint now: SHA256:")));
    QVERIFY(!sentCredentials(*server));
    QCOMPARE(TrustStore::certificates().find(server->host(), port)->fingerprint, trusted);

    // Declining the removal keeps the stored identity.
    dialogsOfTest().answerIdentity(IdentityAnswer::Remove);
    dialogsOfTest().answer(MsgAnswer::No);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("b"))), int(ErrorNumber::CannotConnect));
    QCOMPARE(TrustStore::certificates().find(server->host(), port)->fingerprint, trusted);

    // Only removing the stored identity, confirmed, lets the new one be asked about and trusted.
    dialogsOfTest().answerIdentity(IdentityAnswer::Remove);
    dialogsOfTest().answer(MsgAnswer::Yes);
    dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("b"))), 0);
    QVERIFY(QDir(server->path(QStringLiteral("b"))).exists());
    QVERIFY(!lastIdentityPrompt()->identityChanged);
    QVERIFY(TrustStore::certificates().find(server->host(), port)->fingerprint != trusted);
}

void InetTlsTest::vouchedCertificates_data() {
    QTest::addColumn<TestCertificates::Pair>("certificate");
    QTest::addColumn<bool>("asks");
    QTest::newRow("signed by the trusted authority") << TestCertificates::signedByAuthority() << false;
    QTest::newRow("trusted authority, another name") << TestCertificates::wrongName() << true;
    QTest::newRow("self-signed") << TestCertificates::selfSigned() << true;
}

void InetTlsTest::vouchedCertificates() {
    QFETCH(TestCertificates::Pair, certificate);
    QFETCH(bool, asks);
    qputenv("CORVALA_TEST_CA", TestCertificates::authority().toLocal8Bit());
    const Protocol protocol{QStringLiteral("ftpes://"), FtpServer::Kind::Pyftpdlib, Tls::Explicit};
    START_TLS_SERVER(server, protocol, certificate);
    Inet inet;
    pointAt(inet, *server, protocol.scheme);
    if (asks)
        dialogsOfTest().answerIdentity(IdentityAnswer::Cancel);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("d"))),
             asks ? int(ErrorNumber::CannotConnect) : 0);
    QCOMPARE(QDir(server->path(QStringLiteral("d"))).exists(), !asks);
    // A certificate the authority vouches for is never stored: the authority decides next time too.
    QVERIFY(!QFile::exists(TrustStore::certificates().filePath()));
}

void InetTlsTest::encryptionOfPlainAddresses() {
    START_TLS_SERVER(tlsServer, (Protocol{QString(), FtpServer::Kind::Pyftpdlib, Tls::Explicit}),
                     TestCertificates::selfSigned());
    FTP_SERVER_START(plainServer, FtpServer::Kind::Pyftpdlib);
    {
        // A bare host asks for TLS and uses it.
        Inet inet;
        pointAt(inet, *tlsServer, QString());
        dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
        QCOMPARE(runCommand(inet, FtpCommand::cdup()), 0);
        QVERIFY2(inet.Encryption().startsWith(QLatin1String("FTP over TLS 1.")),
                 qPrintable(inet.Encryption()));
    }
    {
        // "ftp://" written out means plain FTP: no AUTH, even where the server offers TLS.
        const auto authSoFar = tlsServer->receivedCommands().count("AUTH");
        QVERIFY(authSoFar > 0);
        Inet inet;
        pointAt(inet, *tlsServer, QStringLiteral("ftp://"));
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("plain"))), 0);
        QCOMPARE(inet.Encryption(), QStringLiteral("Not encrypted: the password was sent in clear"));
        QVERIFY(!inet.Encrypted());
        QCOMPARE(tlsServer->receivedCommands().count("AUTH"), authSoFar);
    }
    {
        // A server without TLS refuses AUTH: the login goes on in clear, and says so.
        Inet inet;
        pointAt(inet, *plainServer, QString());
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("clear"))), 0);
        QVERIFY(QDir(plainServer->path(QStringLiteral("clear"))).exists());
        QCOMPARE(inet.Encryption(), QStringLiteral("Not encrypted: the password was sent in clear"));
    }
}

// A copy set up like a control logged in at a bare host speaks what that login settled: TLS where
// the server gave it, trusting what the control's user trusted (no second question); no AUTH at all
// where the server refused it.
void InetTlsTest::copiesSpeakWhatTheLoginSettled() {
    START_TLS_SERVER(tlsServer, (Protocol{QString(), FtpServer::Kind::Pyftpdlib, Tls::Explicit}),
                     TestCertificates::selfSigned());
    FTP_SERVER_START(plainServer, FtpServer::Kind::Pyftpdlib);
    for (const FtpServer* server : {tlsServer.get(), plainServer.get()}) {
        const bool tls = server == tlsServer.get();
        Inet control;
        pointAt(control, *server, QString());
        if (tls)
            dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
        QCOMPARE(runCommand(control, FtpCommand::cdup()), 0);
        QCOMPARE(control.Encrypted(), tls);
        const auto authSoFar = server->receivedCommands().count("AUTH");
        const auto promptsSoFar = dialogsOfTest().prompts().size();
        Inet copy;
        copy.setUpLike(control);
        QCOMPARE(runCommand(copy, FtpCommand::mkdir(QStringLiteral("by the copy"))), 0);
        QVERIFY(QDir(server->path(QStringLiteral("by the copy"))).exists());
        QCOMPARE(copy.Encrypted(), tls);
        QCOMPARE(server->receivedCommands().count("AUTH"), authSoFar + (tls ? 1 : 0));
        QCOMPARE(dialogsOfTest().prompts().size(), promptsSoFar);
    }
}

void InetTlsTest::tlsAddressOfAPlainServer_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("cause"); // how the error text and the connect-failure line begin
    QTest::newRow("ftpes: AUTH refused")
        << QStringLiteral("ftpes://") << QStringLiteral("The server refused TLS: ");
    // The plain greeting arrives where the server's TLS hello should.
    QTest::newRow("ftps: no TLS at the port")
        << QStringLiteral("ftps://") << QStringLiteral("The TLS handshake failed: ");
}

void InetTlsTest::tlsAddressOfAPlainServer() {
    QFETCH(QString, scheme);
    QFETCH(QString, cause);
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
    Inet inet;
    pointAt(inet, *server, scheme);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("never"))), int(ErrorNumber::CannotConnect));
    QVERIFY2(inet.ConnectCause().startsWith(cause), qPrintable(inet.ConnectCause()));
    if (scheme == QLatin1String("ftpes://"))
        QVERIFY2(inet.ResponseInfo().startsWith(cause), qPrintable(inet.ResponseInfo()));
    QVERIFY(!QDir(server->path(QStringLiteral("never"))).exists());
    QVERIFY(!sentCredentials(*server));
    QCOMPARE(inet.Encryption(), QString());
}

void InetTlsTest::cancelWhileTheQuestionIsOpen() {
    const Protocol protocol{QStringLiteral("ftpes://"), FtpServer::Kind::Pyftpdlib, Tls::Explicit};
    START_TLS_SERVER(server, protocol, TestCertificates::selfSigned());
    Inet inet;
    pointAt(inet, *server, protocol.scheme);
    bool cancelled = false;
    // The user disconnects while the question is open: the operation ends quietly, a trust given
    // after that counts for nothing, and the control takes the next operation at once.
    dialogsOfTest().answerIdentity([&] {
        inet.operations().cancel();
        return IdentityAnswer::Trust;
    });
    try {
        InetOperation operation(inet);
        operation.run(FtpCommand::mkdir(QStringLiteral("never")));
    } catch (const OperationCancelled&) {
        cancelled = true;
    }
    QVERIFY(cancelled);
    QVERIFY(!QDir(server->path(QStringLiteral("never"))).exists());
    QVERIFY(!QFile::exists(TrustStore::certificates().filePath()));
    QVERIFY(!sentCredentials(*server));
    QVERIFY(!inet.operations().busy());
}

void InetTlsTest::rangedReadsKeepTheirControl_data() {
    QTest::addColumn<Protocol>("protocol");
    QTest::newRow("ftpes, pyftpdlib")
        << Protocol{QStringLiteral("ftpes://"), FtpServer::Kind::Pyftpdlib, Tls::Explicit};
    QTest::newRow("ftpes, vsftpd") << Protocol{QStringLiteral("ftpes://"), FtpServer::Kind::Vsftpd,
                                               Tls::Explicit};
    QTest::newRow("ftps, vsftpd") << Protocol{QStringLiteral("ftps://"), FtpServer::Kind::Vsftpd,
                                              Tls::Implicit};
}

// Ranged reads over TLS keep their control: one login for all of them, each data connection in TLS
// (the servers require it), the bytes exact.
void InetTlsTest::rangedReadsKeepTheirControl() {
    QFETCH(Protocol, protocol);
    FtpServer::Options options;
    options.tls = protocol.tls;
    options.tlsRequired = true;
    options.certificate = TestCertificates::selfSigned();
    auto server = FtpServer::start(protocol.kind, options);
    if (!server) {
        const QByteArray why = FtpServer::lastError().toUtf8();
        if (why.startsWith("unavailable"))
            QSKIP(why.constData());
        QFAIL(why.constData());
    }
    QByteArray big(3 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    server->writeFile("big.jpg", big);
    Inet inet;
    pointAt(inet, *server, protocol.scheme);
    dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
    for (qint64 offset : {qint64(0), qint64(1000), qint64(2 * 1024 * 1024)}) {
        QCOMPARE(runCommand(inet, FtpCommand::readRange(QStringLiteral("/big.jpg"), offset, 65536)), 0);
        QCOMPARE(inet.TakeReceivedData(), big.sliced(offset, 65536));
    }
    // One login, the kept control's, after the certificate was asked about (that attempt stopped
    // before any credential).
    const QList<QByteArray> commands = server->receivedCommands();
    QCOMPARE(std::count_if(commands.cbegin(), commands.cend(),
                           [](const QByteArray& command) { return command.startsWith("USER"); }),
             1);
}

CORVALA_TEST_MAIN(InetTlsTest)
#include "tst_inet_tls.moc"
