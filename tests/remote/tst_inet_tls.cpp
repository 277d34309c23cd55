/*
 * Runs the Inet control against local FTP servers started with chosen certificates and TLS modes,
 * and checks that the server's identity is settled before any USER or PASS reaches the server.
 * Each test starts a server through start and the START_TLS_SERVER macro, points an Inet at it
 * with pointAt, and queues answers on the scripted dialogs. It then runs a command through
 * runCommand and inspects three things: the prompts recorded, the commands the server logged and
 * the trust store file. init and cleanup frame every test: init removes the stored trust,
 * SSL_CERT_FILE and old dialog state, and cleanup demands that every queued answer was used and no
 * unanswered dialog appeared. Answers must therefore be queued before the command that needs them.
 */
#include "ErrorCapture.h"
#include "FtpServer.h"
#include "Sandbox.h"
#include "TestCertificates.h"
#include "platform/AppError.h"
#include "platform/Operation.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/TrustStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

using Tls = FtpServer::Options::Tls;

namespace {

// How a test reaches a server: the address's scheme and the server that speaks it.
struct Protocol {
    QString scheme; // "" for a bare host
    // The defaults give explicit TLS, where the client asks for TLS after a plain greeting; start
    // copies tls into the server's options.
    FtpServer::Kind kind = FtpServer::Kind::Pyftpdlib;
    Tls tls = Tls::Explicit;
};

// The global dialogs() is cast down to ScriptedDialogs so answers can be queued and prompts read
// back. The static_cast presumes that the test program installed that kind.
ScriptedDialogs& dialogsOfTest() {
    return static_cast<ScriptedDialogs&>(dialogs());
}

void pointAt(Inet& inet, const FtpServer& server, const QString& scheme, const QString& host = QString()) {
    inet.setRequestTimeout(30);
    inet.setRemotePort(21);
    inet.setRemoteHost(scheme + (host.isEmpty() ? server.address()
                                                : host + QLatin1Char(':') + QString::number(server.port())));
    inet.setUserName(server.user());
    inet.setPassword(server.password());
}

// Runs one command as the windows do, with the question asked in between; the error's number (0
// when none) and the control's cause.
int runCommand(Inet& inet, const FtpCommand& command) {
    // errorNumberOf yields the number of the error the lambda raised. Each call builds a fresh
    // InetOperation on the same Inet, so the control's login and session carry from one call to
    // the next.
    return errorNumberOf([&] {
        InetOperation operation(inet);
        operation.run(command);
    });
}

// This is true as soon as any logged command begins with USER or PASS. The tests use it to prove
// that a refused or cancelled certificate stopped the login before credentials left.
bool sentCredentials(const FtpServer& server) {
    for (const QByteArray& command : server.receivedCommands()) {
        if (command.startsWith("USER") || command.startsWith("PASS"))
            return true;
    }
    return false;
}

// The search walks the prompts from newest to oldest, so a test sees the identity prompt of its
// latest command and skips later prompts of other kinds, such as the removal confirmation. It
// returns null when no identity prompt was recorded. The pointer points into the dialogs' list and
// is valid only until that list changes.
const Prompt* lastIdentityPrompt() {
    const QList<Prompt>& prompts = dialogsOfTest().prompts();
    for (auto prompt = prompts.crbegin(); prompt != prompts.crend(); ++prompt) {
        if (prompt->kind == Prompt::Kind::Identity)
            return &*prompt;
    }
    return nullptr;
}

} // namespace

// These row types must be registered as metatypes so that QTest::addColumn and QFETCH can carry
// them through the data tables.
Q_DECLARE_METATYPE(Protocol)
Q_DECLARE_METATYPE(TestCertificates::Pair)
Q_DECLARE_METATYPE(FtpServer::Kind)

// FTP over TLS: the server's identity is settled before any credential leaves, by the system's
// trust store or by the user, once; a change is refused loudly.
class InetTlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each slot with a _data partner runs once per row of that table, between init and cleanup.
    void init();
    void cleanup();
    void trustOnFirstUse_data();
    void trustOnFirstUse();
    void cancelAtTheQuestionSendsNoPassword_data();
    void cancelAtTheQuestionSendsNoPassword();
    void changedCertificateIsRefused_data();
    void changedCertificateIsRefused();
    void certificatesHostsPresent_data();
    void certificatesHostsPresent();
    void trustStoredByEarlierVersions();
    void changeAtAReconnect_data();
    void changeAtAReconnect();
    void encryptionOfPlainAddresses();
    void copiesSpeakWhatTheLoginSettled();
    void tlsAddressOfAPlainServer_data();
    void tlsAddressOfAPlainServer();
    void cancelWhileTheQuestionIsOpen();
    void rangedReadsKeepTheirControl_data();
    void rangedReadsKeepTheirControl();

private:
    // This builds server options from a protocol. The default port of 0 is used when no earlier
    // port must be reused. A given port lets a new server reopen an earlier one's port, so the
    // trust store's host-and-port entry applies to it.
    std::unique_ptr<FtpServer> start(const Protocol& protocol, const TestCertificates::Pair& certificate,
                                     int port = 0);
    void addProtocolRows();
};

// Every test starts with no stored trust, no extra authority through SSL_CERT_FILE and no queued
// answers. Without this, a trust or an environment variable left by one test would silence the
// question in the next.
void InetTlsTest::init() {
    QFile::remove(TrustStore::certificates().filePath());
    qunsetenv("SSL_CERT_FILE");
    dialogsOfTest().clear();
}

// The test fails if a dialog showed with no queued answer, or if a queued answer was never used.
// This catches a question asked when it should not be, and a question that was never asked.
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

// The macro declares var in the caller's scope, because QSKIP and QFAIL must return from the test
// function itself. It skips when the error text starts with "unavailable" and fails on any other
// start error. __VA_OPT__ passes the port only when one is given, so the default of 0 applies
// otherwise.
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
        // Exactly one Trust answer is queued. A second question would find no answer, and cleanup
        // fails the test if the question never came.
        dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("first"))), 0);
        QVERIFY(QDir(server->path(QStringLiteral("first"))).exists());
        const Prompt* question = lastIdentityPrompt();
        QVERIFY(question);
        // identityChanged being false marks a first-meeting question rather than the warning about
        // a changed identity.
        QVERIFY(!question->identityChanged);
        // The question must show the host with its port, the subject, the issuer, both validity
        // dates, the self-signed reason and the fingerprint as openssl prints it, so it can be
        // compared with openssl's output.
        for (const QString& shown :
             {QStringLiteral("127.0.0.1:") + QString::number(server->port()), QStringLiteral("Subject: "),
              QStringLiteral("Corvala self-signed first"), QStringLiteral("Issuer: "),
              QStringLiteral("Valid from: "), QStringLiteral("Valid until: "),
              QStringLiteral("self-signed: the server vouches for itself"),
              QStringLiteral("SHA-256 fingerprint: ") +
                  TestCertificates::opensslFingerprint(TestCertificates::selfSigned())})
            QVERIFY2(question->text.contains(shown), qPrintable(question->text));
        // Encryption names the negotiated version, so only the "TLS 1." prefix is checked and any
        // minor version passes.
        QVERIFY(inet.Encrypted());
        QVERIFY2(inet.Encryption().startsWith(QLatin1String("FTP over TLS 1.")),
                 qPrintable(inet.Encryption()));
    }
    // The store names the server by host and port, in a line a person can read.
    QFile stored(TrustStore::certificates().filePath());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // The line holds the host, the port, the word certificate, the fingerprint and the UTC day of
    // trust, and it ends with a newline.
    QCOMPARE(stored.readAll(), QStringLiteral("127.0.0.1 %1 certificate %2 %3\n")
                                   .arg(server->port())
                                   .arg(TestCertificates::opensslFingerprint(TestCertificates::selfSigned()),
                                        QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate))
                                   .toUtf8());
    // After masking, only the group, other and execute bits remain, and all of them must be clear.
    // This leaves the file readable and writable by its owner alone.
    QCOMPARE(QFile::permissions(stored.fileName()) &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                  QFileDevice::WriteOther | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                  QFileDevice::ExeOther),
             QFileDevice::Permissions());

    // Another control, later: the same certificate is accepted without a question.
    Inet later;
    pointAt(later, *server, protocol.scheme);
    // This is the prompt count before the second control runs. An unchanged count afterwards
    // proves the stored trust answered without asking.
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
    // A Cancel at the question must end in CannotConnect, with the untrusted-certificate text both
    // in the response and in the connect cause.
    dialogsOfTest().answerIdentity(IdentityAnswer::Cancel);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("never"))), int(ErrorNumber::CannotConnect));
    QVERIFY(inet.ConnectFailed());
    QVERIFY2(inet.ResponseInfo().startsWith(QLatin1String("The server's certificate is not trusted: ")),
             qPrintable(inet.ResponseInfo()));
    QVERIFY2(inet.ConnectCause().startsWith(QLatin1String("The server's certificate is not trusted: ")),
             qPrintable(inet.ConnectCause()));
    // A cancelled question leaves no trace on either side: no directory, no USER or PASS, and no
    // trust file.
    QVERIFY(!QDir(server->path(QStringLiteral("never"))).exists());
    QVERIFY(!sentCredentials(*server));
    QVERIFY(!QFile::exists(TrustStore::certificates().filePath()));
}

void InetTlsTest::changedCertificateIsRefused_data() {
    addProtocolRows();
}

void InetTlsTest::changedCertificateIsRefused() {
    QFETCH(Protocol, protocol);
    // The port and trusted fingerprint live outside the block so the second server can reopen that
    // port after the first is destroyed. The trust store keys its entries on host and port.
    int port = 0;
    QString trusted;
    {
        START_TLS_SERVER(first, protocol, TestCertificates::selfSigned());
        port = first->port();
        Inet inet;
        pointAt(inet, *first, protocol.scheme);
        dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("a"))), 0);
        // The fingerprint is read back from the store rather than computed, so the checks below
        // compare against what the store really holds.
        trusted = TrustStore::certificates().find(first->host(), port)->fingerprint;
    }
    // The same host and port with another key.
    START_TLS_SERVER(server, protocol, TestCertificates::otherSelfSigned(), port);
    Inet inet;
    pointAt(inet, *server, protocol.scheme);
    // This Cancel answers the changed-identity warning, not a first-meeting question.
    dialogsOfTest().answerIdentity(IdentityAnswer::Cancel);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("b"))), int(ErrorNumber::CannotConnect));
    QVERIFY2(inet.ResponseInfo().startsWith(QLatin1String("The server's identity changed: ")),
             qPrintable(inet.ResponseInfo()));
    QVERIFY2(inet.ConnectCause().startsWith(QLatin1String("The server's identity changed: ")),
             qPrintable(inet.ConnectCause()));
    const Prompt* warning = lastIdentityPrompt();
    // With identityChanged set, the warning must name both the stored fingerprint and the one
    // presented now.
    QVERIFY(warning && warning->identityChanged);
    QVERIFY2(warning->text.contains(QStringLiteral("Trusted SHA-256 fingerprint: ") + trusted),
             qPrintable(warning->text));
    QVERIFY2(
        warning->text.contains(QStringLiteral("SHA-256 fingerprint now: ") +
                               TestCertificates::opensslFingerprint(TestCertificates::otherSelfSigned())),
        qPrintable(warning->text));
    QVERIFY(!sentCredentials(*server));
    // A refused change leaves the stored entry untouched.
    QCOMPARE(TrustStore::certificates().find(server->host(), port)->fingerprint, trusted);

    // Declining the removal keeps the stored identity.
    dialogsOfTest().answerIdentity(IdentityAnswer::Remove);
    // A Remove at the warning is followed by a yes/no confirmation. Answering No ends this command
    // still refused with CannotConnect.
    dialogsOfTest().answer(MsgAnswer::No);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("b"))), int(ErrorNumber::CannotConnect));
    QCOMPARE(TrustStore::certificates().find(server->host(), port)->fingerprint, trusted);

    // Only removing the stored identity, confirmed, lets the new one be asked about and trusted.
    dialogsOfTest().answerIdentity(IdentityAnswer::Remove);
    dialogsOfTest().answer(MsgAnswer::Yes);
    // One command uses three answers in order: Remove at the warning, Yes at the confirmation,
    // then Trust at the fresh first-meeting question that follows the removal.
    dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("b"))), 0);
    QVERIFY(QDir(server->path(QStringLiteral("b"))).exists());
    // The newest identity prompt is that fresh question, not the earlier warning.
    QVERIFY(!lastIdentityPrompt()->identityChanged);
    // The entry now holds the new certificate's fingerprint in place of the old one.
    QVERIFY(TrustStore::certificates().find(server->host(), port)->fingerprint != trusted);
}

void InetTlsTest::certificatesHostsPresent_data() {
    QTest::addColumn<FtpServer::Kind>("kind");
    QTest::addColumn<TestCertificates::Pair>("certificate");
    QTest::addColumn<bool>("authorityTrusted"); // SSL_CERT_FILE names the test authority
    QTest::addColumn<QString>("host");          // as typed
    QTest::addColumn<QStringList>("reasons");   // none: connects without a question
    // This is the shared start of the unknown-authority reasons. Each row adds the authority's
    // name in quotes, and the intermediate row also adds that the server may have left the
    // intermediate out.
    const QString unknown = QStringLiteral("issued by an authority this computer does not know");
    // Each scenario is added once per server kind, so the table has two rows for every scenario
    // written below.
    for (const FtpServer::Kind kind : {FtpServer::Kind::Pyftpdlib, FtpServer::Kind::Vsftpd}) {
        const auto row = [&](const char* name) {
            // row names the row after the scenario and the kind and streams the kind into the
            // first column. It returns a pointer to the row so the remaining columns can be
            // streamed onto it.
            return &(QTest::addRow("%s, %s", name, qPrintable(FtpServer::kindName(kind))) << kind);
        };
        *row("authority trusted through SSL_CERT_FILE")
            << TestCertificates::signedByAuthority() << true << QStringLiteral("127.0.0.1") << QStringList();
        *row("self-signed") << TestCertificates::selfSigned() << false << QStringLiteral("127.0.0.1")
                            << QStringList{QStringLiteral("self-signed: the server vouches for itself")};
        *row("private authority, sent along")
            << TestCertificates::signedByAuthority() << false << QStringLiteral("127.0.0.1")
            << QStringList{unknown + QStringLiteral(" (\"Corvala Test Authority\")")};
        *row("intermediate not sent")
            << TestCertificates::withoutIntermediate() << true << QStringLiteral("localhost")
            << QStringList{unknown +
                           QStringLiteral(" (\"Corvala Test Intermediate\"), or the server did not send "
                                          "the intermediate certificate")};
        *row("expired") << TestCertificates::expired() << true << QStringLiteral("127.0.0.1")
                        << QStringList{QStringLiteral("expired on 3 March 2026")};
        *row("not yet valid") << TestCertificates::notYetValid() << true << QStringLiteral("localhost")
                              << QStringList{QStringLiteral("not valid yet: valid from 1 January 2099")};
        *row("issued for the hosting company's name")
            << TestCertificates::wrongName() << true << QStringLiteral("localhost")
            << QStringList{QStringLiteral("issued for *.host-provider.example, not for localhost")};
        *row("self-signed, for another name")
            << TestCertificates::selfSigned() << false << QStringLiteral("localhost")
            << QStringList{QStringLiteral("self-signed"),
                           QStringLiteral("issued for 127.0.0.1, not for localhost")};
    }
}

// Whatever certificate a host presents, the user is asked, before any password, with every reason it
// failed and the fingerprint openssl prints; a trust holds for later starts; a certificate an
// authority vouches for connects without a question; a changed one is refused loudly.
void InetTlsTest::certificatesHostsPresent() {
    QFETCH(FtpServer::Kind, kind);
    QFETCH(TestCertificates::Pair, certificate);
    QFETCH(bool, authorityTrusted);
    QFETCH(QString, host);
    QFETCH(QStringList, reasons);
    // A certificate pair that is not valid stops the test at once with TestCertificates' own error
    // text, before any server starts.
    QVERIFY2(certificate.isValid(), qPrintable(TestCertificates::lastError()));
    // For these rows, SSL_CERT_FILE points the TLS library at the test authority. init unsets it
    // again for the next test.
    if (authorityTrusted)
        qputenv("SSL_CERT_FILE", QFile::encodeName(TestCertificates::authority()));
    const Protocol protocol{QStringLiteral("ftpes://"), kind, Tls::Explicit};
    const QString fingerprint = TestCertificates::opensslFingerprint(certificate);
    QVERIFY(!fingerprint.isEmpty());
    int port = 0;
    {
        START_TLS_SERVER(server, protocol, certificate);
        port = server->port();
        Inet inet;
        pointAt(inet, *server, protocol.scheme, host);
        // An empty reasons list means an authority vouches for the certificate: no prompt, no
        // trust file, and verifiedBy names the authority. The test ends here because nothing was
        // stored that could change.
        if (reasons.isEmpty()) {
            QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("silent"))), 0);
            QVERIFY(QDir(server->path(QStringLiteral("silent"))).exists());
            QVERIFY(dialogsOfTest().prompts().isEmpty());
            // The authority decides next time too: nothing is stored.
            QVERIFY(!QFile::exists(TrustStore::certificates().filePath()));
            QCOMPARE(inet.SessionIdentity()->verifiedBy, QStringLiteral("Corvala Test Authority"));
            return;
        }
        dialogsOfTest().answerIdentity(IdentityAnswer::Cancel);
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("never"))),
                 int(ErrorNumber::CannotConnect));
        const Prompt* question = lastIdentityPrompt();
        QVERIFY(question && !question->identityChanged);
        // Each reason must appear as its own "  - " item in the question and also in the connect
        // cause. A row with two reasons, self-signed and wrong name, needs both listed.
        for (const QString& reason : std::as_const(reasons)) {
            QVERIFY2(question->text.contains(QStringLiteral("  - ") + reason), qPrintable(question->text));
            QVERIFY2(inet.ConnectCause().contains(reason), qPrintable(inet.ConnectCause()));
        }
        QVERIFY2(question->text.contains(QStringLiteral("SHA-256 fingerprint: ") + fingerprint),
                 qPrintable(question->text));
        // The Server line shows the typed host and the real port, for example "Server:
        // localhost:2121".
        QVERIFY2(question->text.contains(QStringLiteral("Server: %1:%2").arg(host).arg(port)),
                 qPrintable(question->text));
        QVERIFY2(inet.ConnectCause().startsWith(QLatin1String("The server's certificate is not trusted: ")),
                 qPrintable(inet.ConnectCause()));
        QVERIFY(!sentCredentials(*server));
        QVERIFY(!QDir(server->path(QStringLiteral("never"))).exists());

        // Trust on the same control stores the entry under the typed host and port. verifiedBy
        // stays empty because the user vouched, not an authority.
        dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("trusted"))), 0);
        QVERIFY(QDir(server->path(QStringLiteral("trusted"))).exists());
        QCOMPARE(TrustStore::certificates().find(host, port)->fingerprint, fingerprint);
        QVERIFY(inet.SessionIdentity()->verifiedBy.isEmpty());

        // The next start: no question.
        Inet later;
        // A new control to the same typed host and port finds the stored trust and asks nothing.
        pointAt(later, *server, protocol.scheme, host);
        const auto asked = dialogsOfTest().prompts().size();
        QCOMPARE(runCommand(later, FtpCommand::mkdir(QStringLiteral("later"))), 0);
        QCOMPARE(dialogsOfTest().prompts().size(), asked);
    }
    // Another certificate at the same host and port: the warning names both, and nothing is sent.
    START_TLS_SERVER(changed, protocol, TestCertificates::otherSelfSigned(), port);
    // Only rows with reasons reach here; the authority row returned after its silent connect.
    Inet inet;
    pointAt(inet, *changed, protocol.scheme, host);
    dialogsOfTest().answerIdentity(IdentityAnswer::Cancel);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("never"))), int(ErrorNumber::CannotConnect));
    const Prompt* warning = lastIdentityPrompt();
    QVERIFY(warning && warning->identityChanged);
    QVERIFY2(warning->text.contains(QStringLiteral("Trusted SHA-256 fingerprint: ") + fingerprint),
             qPrintable(warning->text));
    QVERIFY2(
        warning->text.contains(QStringLiteral("SHA-256 fingerprint now: ") +
                               TestCertificates::opensslFingerprint(TestCertificates::otherSelfSigned())),
        qPrintable(warning->text));
    QVERIFY(!sentCredentials(*changed));
}

// A line an earlier version stored (the public key's hash, no day) still lets the server in without a
// question; another certificate is warned about with the stored hash and the one seen now.
void InetTlsTest::trustStoredByEarlierVersions() {
    const Protocol protocol{QStringLiteral("ftpes://"), FtpServer::Kind::Pyftpdlib, Tls::Explicit};
    int port = 0;
    // The older kind of entry holds a public-key hash ending in '=' and has no day field, unlike
    // the fingerprint lines written now.
    const QString earlier = TestCertificates::earlierKeyHash(TestCertificates::selfSigned());
    QVERIFY(earlier.endsWith(QLatin1Char('=')));
    {
        START_TLS_SERVER(server, protocol, TestCertificates::selfSigned());
        port = server->port();
        // init removed only the file, and the directory may be missing, so it is made before the
        // old-format line is written by hand.
        QDir().mkpath(QFileInfo(TrustStore::certificates().filePath()).path());
        QFile file(TrustStore::certificates().filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("127.0.0.1 %1 certificate %2\n").arg(port).arg(earlier).toUtf8());
        file.close();
        Inet inet;
        pointAt(inet, *server, protocol.scheme);
        // No answer is queued, so any question here would be unanswered and would fail the test in
        // cleanup.
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("earlier"))), 0);
        QVERIFY(dialogsOfTest().prompts().isEmpty());
    }
    START_TLS_SERVER(changed, protocol, TestCertificates::otherSelfSigned(), port);
    Inet inet;
    pointAt(inet, *changed, protocol.scheme);
    dialogsOfTest().answerIdentity(IdentityAnswer::Cancel);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("never"))), int(ErrorNumber::CannotConnect));
    const Prompt* warning = lastIdentityPrompt();
    QVERIFY(warning && warning->identityChanged);
    // Against an old entry, the warning compares public-key hashes: the stored one, and the
    // current one in its "SHA256:" form.
    QVERIFY2(warning->text.contains(QStringLiteral("Trusted public key SHA-256: ") + earlier),
             qPrintable(warning->text));
    QVERIFY2(warning->text.contains(QStringLiteral("Public key SHA-256 now: SHA256:")),
             qPrintable(warning->text));
    QVERIFY(!sentCredentials(*changed));
}

void InetTlsTest::changeAtAReconnect_data() {
    QTest::addColumn<TestCertificates::Pair>("certificate");
    QTest::addColumn<bool>("authorityTrusted");
    QTest::newRow("trusted by the user") << TestCertificates::selfSigned() << false;
    QTest::newRow("vouched for by an authority") << TestCertificates::signedByAuthority() << true;
}

// The server goes away under a session and comes back with another certificate: the command that
// connects again stops with the warning of a changed identity, which names the certificate the
// session saw, before any login.
void InetTlsTest::changeAtAReconnect() {
    QFETCH(TestCertificates::Pair, certificate);
    QFETCH(bool, authorityTrusted);
    if (authorityTrusted)
        qputenv("SSL_CERT_FILE", QFile::encodeName(TestCertificates::authority()));
    const Protocol protocol{QStringLiteral("ftpes://"), FtpServer::Kind::Pyftpdlib, Tls::Explicit};
    // The Inet outlives the first server, so the second command runs on a session whose server was
    // replaced underneath it.
    Inet inet;
    int port = 0;
    {
        START_TLS_SERVER(server, protocol, certificate);
        port = server->port();
        pointAt(inet, *server, protocol.scheme);
        // Only the self-signed row is asked. The authority row connects without a question, so an
        // answer queued for it would go unused and fail cleanup.
        if (!authorityTrusted)
            dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
        QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("a"))), 0);
    }
    // The replacement server reuses the port with a different self-signed certificate.
    START_TLS_SERVER(server, protocol, TestCertificates::otherSelfSigned(), port);
    QVERIFY(inet.LoggedIn()); // the control learns of the drop only from its next command
    dialogsOfTest().answerIdentity(IdentityAnswer::Cancel);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("b"))), int(ErrorNumber::CannotConnect));
    const Prompt* warning = lastIdentityPrompt();
    QVERIFY(warning && warning->identityChanged);
    // The trusted fingerprint named is that of the certificate the session saw. This holds in the
    // authority row too, where nothing was stored in the trust file.
    QVERIFY2(warning->text.contains(QStringLiteral("Trusted SHA-256 fingerprint: ") +
                                    TestCertificates::opensslFingerprint(certificate)),
             qPrintable(warning->text));
    QVERIFY2(
        warning->text.contains(QStringLiteral("SHA-256 fingerprint now: ") +
                               TestCertificates::opensslFingerprint(TestCertificates::otherSelfSigned())),
        qPrintable(warning->text));
    QVERIFY(!sentCredentials(*server));
    QVERIFY(!QDir(server->path(QStringLiteral("b"))).exists());
}

void InetTlsTest::encryptionOfPlainAddresses() {
    // The braced Protocol is wrapped in parentheses so that its commas do not split the macro's
    // arguments.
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
        // A plain login reports this text, whereas an address that never got a session reports an
        // empty string.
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
        // The plain server refused AUTH, yet the command still succeeds and the login is reported
        // as sent in clear.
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
    // The same steps run against a TLS server and a plain one, and tls tells which pass is
    // running.
    for (const FtpServer* server : {tlsServer.get(), plainServer.get()}) {
        const bool tls = server == tlsServer.get();
        Inet control;
        pointAt(control, *server, QString());
        if (tls)
            dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
        QCOMPARE(runCommand(control, FtpCommand::cdup()), 0);
        QCOMPARE(control.Encrypted(), tls);
        // These baselines are taken after the control's login, so any change below comes from the
        // copy's own login alone.
        const auto authSoFar = server->receivedCommands().count("AUTH");
        const auto promptsSoFar = dialogsOfTest().prompts().size();
        Inet copy;
        // setUpLike takes over what the control's login settled, including whether to ask for TLS
        // and the certificate the user trusted.
        copy.setUpLike(control);
        QCOMPARE(runCommand(copy, FtpCommand::mkdir(QStringLiteral("by the copy"))), 0);
        QVERIFY(QDir(server->path(QStringLiteral("by the copy"))).exists());
        QCOMPARE(copy.Encrypted(), tls);
        // The copy sends exactly one more AUTH on the TLS server and none on the plain one. An
        // unchanged prompt count shows that the control's trust carried over.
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
    // This server has no certificate, so both TLS addresses must fail before any login.
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
    Inet inet;
    pointAt(inet, *server, scheme);
    QCOMPARE(runCommand(inet, FtpCommand::mkdir(QStringLiteral("never"))), int(ErrorNumber::CannotConnect));
    QVERIFY2(inet.ConnectCause().startsWith(cause), qPrintable(inet.ConnectCause()));
    if (scheme == QLatin1String("ftpes://"))
        QVERIFY2(inet.ResponseInfo().startsWith(cause), qPrintable(inet.ResponseInfo()));
    QVERIFY(!QDir(server->path(QStringLiteral("never"))).exists());
    QVERIFY(!sentCredentials(*server));
    // Encryption stays empty when no session was set up, unlike the "Not encrypted" text of a
    // plain login.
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
    // The operation is run directly, not through runCommand, so that OperationCancelled itself can
    // be caught and noted.
    try {
        InetOperation operation(inet);
        operation.run(FtpCommand::mkdir(QStringLiteral("never")));
    } catch (const OperationCancelled&) {
        cancelled = true;
    }
    QVERIFY(cancelled);
    QVERIFY(!QDir(server->path(QStringLiteral("never"))).exists());
    // There is no trust file, because the Trust returned after the cancel was discarded.
    QVERIFY(!QFile::exists(TrustStore::certificates().filePath()));
    QVERIFY(!sentCredentials(*server));
    // The control is no longer busy, so a following operation can start at once.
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
    // This is the same skip-or-fail handling as START_TLS_SERVER.
    if (!server) {
        const QByteArray why = FtpServer::lastError().toUtf8();
        if (why.startsWith("unavailable"))
            QSKIP(why.constData());
        QFAIL(why.constData());
    }
    // This fills 3 MiB with a byte pattern that depends on each position, so a read from the wrong
    // offset returns different bytes.
    QByteArray big(3 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    server->writeFile("big.jpg", big);
    Inet inet;
    pointAt(inet, *server, protocol.scheme);
    dialogsOfTest().answerIdentity(IdentityAnswer::Trust);
    // The offsets are 0, 1000 and 2 MiB. The last read covers bytes 2097152 to 2162687, well
    // inside the 3145728-byte file.
    for (qint64 offset : {qint64(0), qint64(1000), qint64(2 * 1024 * 1024)}) {
        // The single Trust answer serves only the first read; the later reads reuse the logged-in
        // control without asking again.
        QCOMPARE(runCommand(inet, FtpCommand::readRange(QStringLiteral("/big.jpg"), offset, 65536)), 0);
        // TakeReceivedData must give exactly the 65536 bytes starting at the offset, so no data is
        // lost or added across TLS data connections.
        QCOMPARE(inet.TakeReceivedData(), big.sliced(offset, 65536));
    }
    // One login, the kept control's, after the certificate was asked about (that attempt stopped
    // before any credential).
    const QList<QByteArray> commands = server->receivedCommands();
    // Exactly one USER across the certificate question and three reads shows that each read reused
    // the same control.
    QCOMPARE(std::count_if(commands.cbegin(), commands.cend(),
                           [](const QByteArray& command) { return command.startsWith("USER"); }),
             1);
}

CORVALA_TEST_MAIN(InetTlsTest)
#include "tst_inet_tls.moc"
