/*
 * Runs the control over SFTP against an OpenSSH server in a sandbox, checking listings, transfers,
 * deletes, renames and new directories on the server's own disk. It also checks how logins end by
 * password, by agent key and against an untrusted or changed host key. Most tests pre-trust the
 * host key through connectTrusted so no prompt appears; the host-key test instead clears the
 * stored key and answers identity prompts from a scripted queue. Runs are compared with the
 * recorded sequences kLogin and kCommand, and a thread-driven server that answers with an HTTP
 * line plays a host that does not speak SSH.
 */
#include "ErrorCapture.h"
#include "InetRunner.h"
#include "Sandbox.h"
#include "SilentServer.h"
#include "SshServer.h"
#include "platform/AppError.h"
#include "platform/Wait.h"
#include "remote/InetOperation.h"
#include "remote/TrustStore.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Seed 7 gives the same content on every run; fillRange fills size/4 32-bit words, which covers
// the buffer for the multiple-of-four sizes used here.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Returns empty when the file cannot be opened, so a missing download fails the equality checks.
QByteArray readLocal(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// These are the expected state sequences: the first command after connectTo records kLogin then
// kCommand, and a later command on the kept session records only kCommand.
const QList<int> kLogin{1, 2, 3, 4};
const QList<int> kCommand{5, 7, 8, 12};

// Declared early because connectTrusted, defined before it, calls it.
ServerIdentity hostKeyOf(const SshServer& server);

// The control pointed at the server, its host key already trusted.
void connectTrusted(InetRunner& runner, Inet& inet, const SshServer& server) {
    runner.connectTo(server);
    // The server's key is stored as trusted in advance, so the run never stops at an identity
    // prompt.
    QVERIFY(inet.acceptIdentity(hostKeyOf(server)));
}

// Describes the server's key as the trust store holds it: host and port, with key type and
// fingerprint.
ServerIdentity hostKeyOf(const SshServer& server) {
    ServerIdentity key;
    key.kind = ServerIdentity::Kind::HostKey;
    key.host = server.host();
    key.port = server.port();
    key.keyType = server.hostKeyType();
    key.fingerprint = server.hostKeyFingerprint();
    return key;
}

// A server of another kind on the port: it answers each connection with a line that is no SSH
// greeting and hangs up.
class NotSshServer {
public:
    // The accept loop runs on its own thread over the listener's socket, answering and closing
    // each peer in turn, and it ends only when accept fails.
    NotSshServer() {
        m_thread = std::thread([fd = m_listener.socket()] {
            for (int peer; (peer = ::accept(fd, nullptr, nullptr)) >= 0; ::close(peer)) {
                // sizeof reply - 1 leaves out the terminating NUL, so only the HTTP text is
                // written.
                const char reply[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
                (void)!::write(peer, reply, sizeof reply - 1);
            }
        });
    }
    // Shutting down the listening socket makes the blocked accept fail and ends the loop; joining
    // first would wait forever.
    ~NotSshServer() {
        ::shutdown(m_listener.socket(), SHUT_RDWR); // ends the accept
        m_thread.join();
    }
    int port() const { return m_listener.port(); }

private:
    SilentServer m_listener;
    std::thread m_thread;
};

} // namespace

// Lets IdentityAnswer, and so QList<IdentityAnswer>, serve as a test column.
Q_DECLARE_METATYPE(IdentityAnswer)

// The control over SFTP against OpenSSH's server: every command the windows use, checked on the
// server's disk, and the logins by password and by the agent's keys.
class InetSftpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostKeyIsSettledBeforeThePassword_data();
    void hostKeyIsSettledBeforeThePassword();
    void listsEveryKindOfEntry();
    void getAndPutLargeFiles();
    void deleteRenameAndMakeDirectory();
    void refusalKeepsTheSession();
    void controlBytesAreRefused();
    void emptyPasswordTriesTheAgent();
    void failedLoginSaysWhy_data();
    void failedLoginSaysWhy();
};

void InetSftpTest::listsEveryKindOfEntry() {
    SSH_SERVER_START(server);
    server->writeFile("a.txt", "a");
    server->writeFile("name with spaces.jpg", "b");
    server->writeFile(QString::fromUtf8("ünïcødé 日本.gif"), "c");
    server->writeFile("sub dir/inner.txt", "d");
    server->makeDir("empty");
    QVERIFY(QFile::link("sub dir", server->path("link to dir")));
    QVERIFY(QFile::link("a.txt", server->path("link to file")));
    QVERIFY(QFile::link("gone", server->path("dangling")));

    Inet inet;
    InetRunner runner(inet);
    connectTrusted(runner, inet, *server);
    const QString listing = runner.list(QString(), 512);
    // One run after connecting records the login states followed by the command's own states.
    QCOMPARE(runner.states(), kLogin + kCommand);
    QCOMPARE(inet.currentDirectory(), server->root());
    QCOMPARE(inet.Encryption(), QStringLiteral("SFTP"));
    QVERIFY(listing.endsWith(QStringLiteral("\r\n")));
    // Directories and links to directories end in a slash; the link to a file and the dangling
    // link do not.
    QCOMPARE(InetRunner::sortedLines(listing),
             QStringList({"a.txt", "dangling", "empty/", "link to dir/", "link to file",
                          "name with spaces.jpg", "sub dir/", QString::fromUtf8("ünïcødé 日本.gif")}));
    QCOMPARE(runner.list("sub dir/"), QStringLiteral("inner.txt\r\n"));
    QCOMPARE(runner.list("link to dir/"), QStringLiteral("inner.txt\r\n"));
    // An empty directory lists as an empty string, with no line ending.
    QCOMPARE(runner.list("empty/"), QString());
    // The walk's identities: a link names its target.
    runner.list();
    // The listing with no path fills ListingIdentities, where a link's entry holds its target.
    QCOMPARE(inet.ListingIdentities().value("link to dir"), QStringLiteral("target:sub dir"));

    // Going up records a shorter sequence without state 7 and moves the current directory to the
    // parent of the server root.
    QCOMPARE(runner.run(FtpCommand::cdup()), QList<int>({5, 8, 12}));
    QCOMPARE(inet.currentDirectory(), QFileInfo(server->root()).path());
    // From the parent, the root is reached by its own name, so the server root is a directory
    // called home.
    QCOMPARE(runner.list("home/sub dir/"), QStringLiteral("inner.txt\r\n"));
}

void InetSftpTest::getAndPutLargeFiles() {
    SSH_SERVER_START(server);
    const QByteArray content = randomBytes(20 * 1024 * 1024);
    server->writeFile("big dir/big file.bin", content);
    QTemporaryDir local;
    const QString target = local.filePath(QString::fromUtf8("copy ü.bin"));

    Inet inet;
    InetRunner runner(inet);
    connectTrusted(runner, inet, *server);
    QList<qint64> progress;
    // Collects each bytes-done value the transfer reports; the last one must equal the full size.
    QObject::connect(&inet, &Inet::Progress, &inet, [&](qint64 done, qint64) { progress.append(done); });
    // With the listed size, as the transfer window asks: a file this large would keep a part over FTP.
    QCOMPARE(runner.list("big dir/"), QStringLiteral("big file.bin\r\n"));
    runner.clearStates();
    QCOMPARE(runner.run(FtpCommand::get("big dir/big file.bin", target, content.size())), kCommand);
    QVERIFY(readLocal(target) == content);
    QCOMPARE(progress.last(), content.size());

    // The upload name holds quotes and a non-ASCII letter, and the server's copy is compared byte
    // for byte.
    QCOMPARE(runner.run(FtpCommand::put(target, QString::fromUtf8("big dir/up \"loaded\" ü.bin"))), kCommand);
    QVERIFY(server->readFile(QString::fromUtf8("big dir/up \"loaded\" ü.bin")) == content);
}

void InetSftpTest::deleteRenameAndMakeDirectory() {
    SSH_SERVER_START(server);
    server->writeFile("old file.txt", "old");
    server->writeFile("sub/a b.txt", "ab");
    // A backslash and quotes in a name must pass through as plain characters.
    server->writeFile("back\\slash \"q\".txt", "q");

    Inet inet;
    InetRunner runner(inet);
    connectTrusted(runner, inet, *server);
    QCOMPARE(runner.run(FtpCommand::remove("old file.txt")), kLogin + kCommand);
    QVERIFY(!QFile::exists(server->path("old file.txt")));
    QCOMPARE(runner.run(FtpCommand::remove("back\\slash \"q\".txt")).last(), 12);
    QVERIFY(!QFile::exists(server->path("back\\slash \"q\".txt")));

    QCOMPARE(runner.run(FtpCommand::rename("sub/a b.txt", QString::fromUtf8("sub/c d ü.txt"))).last(), 12);
    QVERIFY(!QFile::exists(server->path("sub/a b.txt")));
    QCOMPARE(server->readFile(QString::fromUtf8("sub/c d ü.txt")), QByteArray("ab"));

    QCOMPARE(runner.run(FtpCommand::mkdir("new dir")).last(), 12);
    // The tilde is created as a plain name inside new dir, not taken as a home directory.
    QCOMPARE(runner.run(FtpCommand::mkdir("new dir/~")).last(), 12);
    QVERIFY(QFileInfo(server->path("new dir/~")).isDir());
    // Only directories remain: both files were removed, and the file in sub was renamed within it.
    QCOMPARE(InetRunner::sortedLines(runner.list()), QStringList({"new dir/", "sub/"}));
}

void InetSftpTest::refusalKeepsTheSession() {
    SSH_SERVER_START(server);
    server->writeFile("there.txt", "t");
    QTemporaryDir local;

    Inet inet;
    InetRunner runner(inet);
    connectTrusted(runner, inet, *server);
    // Each command fails on the server: a missing source to get, a missing file to remove, a
    // missing rename source, and mkdir onto an existing file.
    const FtpCommand failing[] = {
        FtpCommand::get("missing.txt", local.filePath("x")),
        FtpCommand::remove("missing.txt"),
        FtpCommand::rename("missing.txt", "there.txt"),
        FtpCommand::mkdir("there.txt"),
    };
    for (const FtpCommand& command : failing) {
        QCOMPARE(runner.run(command).last(), 11);
        QVERIFY(inet.ResponseCode() != 0);
        // Each refusal carries a code and text, and command.first names the failing command in the
        // failure message.
        QVERIFY2(!inet.ResponseInfo().isEmpty(), qPrintable(command.first));
    }
    QCOMPARE(server->readFile("there.txt"), QByteArray("t"));
    QVERIFY(!QFile::exists(local.filePath("x")));

    runner.clearStates();
    QCOMPARE(runner.list(), QStringLiteral("there.txt\r\n"));
    // After the refusals a listing needs no new login: only kCommand is recorded, and the server
    // log shows one accepted password.
    QCOMPARE(runner.states(), kCommand); // no new login
    QCOMPARE(server->log().count("Accepted password"), 1);
}

void InetSftpTest::controlBytesAreRefused() {
    SSH_SERVER_START(server);
    server->writeFile("a.txt", "a");
    Inet inet;
    InetRunner runner(inet);
    connectTrusted(runner, inet, *server);
    // Newline, tab and DEL are control characters, so Execute must throw before connecting and
    // leave nothing running.
    for (const FtpCommand& command : {FtpCommand::remove("a.txt\nrm b"), FtpCommand::mkdir("x\ty"),
                                      FtpCommand::rename("a.txt", "b\x7f")}) {
        QVERIFY_THROWS_EXCEPTION(AppError, inet.Execute(command));
        QVERIFY(!inet.StillExecuting());
    }
    QVERIFY(QFile::exists(server->path("a.txt")));
    // No login reached the server, so the refusal happened before any connection.
    QVERIFY(!server->log().contains("Accepted")); // nothing was even connected
}

void InetSftpTest::emptyPasswordTriesTheAgent() {
    SSH_SERVER_START(server);
    server->writeFile("a.txt", "a");
    const QByteArray previous = qgetenv("SSH_AUTH_SOCK");
    // Restores the caller's SSH_AUTH_SOCK however the test ends.
    const auto restore = qScopeGuard([&] { qputenv("SSH_AUTH_SOCK", previous); });

    // With no agent socket and an empty password, the login has no key to offer and must fail
    // without trying a password.
    qunsetenv("SSH_AUTH_SOCK");
    Inet inet;
    InetRunner runner(inet);
    connectTrusted(runner, inet, *server);
    inet.setPassword(QString());
    QCOMPARE(runner.run(FtpCommand::list()).last(), 10);
    QVERIFY(inet.ConnectFailed());
    QVERIFY2(inet.ConnectCause().startsWith(
                 QStringLiteral("The server refused the login: it accepted none of the SSH agent's keys")),
             qPrintable(inet.ConnectCause()));
    QVERIFY(!server->sawPasswordAttempt());

    // startAgent returns a socket path; once it is set, the same Inet logs in by public key on the
    // next run, still with no password attempt.
    const QString agent = server->startAgent();
    QVERIFY(!agent.isEmpty());
    qputenv("SSH_AUTH_SOCK", QFile::encodeName(agent));
    QCOMPARE(runner.list(), QStringLiteral("a.txt\r\n"));
    QVERIFY(server->log().contains("Accepted publickey"));
    QVERIFY(!server->sawPasswordAttempt());
}

void InetSftpTest::failedLoginSaysWhy_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause"); // how ConnectCause() begins
    // Both credential faults share this cause prefix; the not-SSH row points the control at
    // NotSshServer instead.
    const QString refused =
        QStringLiteral("The server refused the login: the user name or password was not accepted (");
    QTest::newRow("wrong password") << "password" << refused;
    QTest::newRow("unknown user") << "user" << refused;
    QTest::newRow("not an SSH server") << "other"
                                       << "The server did not answer as an SSH server: ";
}

void InetSftpTest::failedLoginSaysWhy() {
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    const QString secret = QStringLiteral("Wr0ng-Secret");
    SSH_SERVER_START(server);
    // Constructed for every row but used only by the last row, whose remote host is its port.
    NotSshServer other;
    Inet inet;
    InetRunner runner(inet);
    connectTrusted(runner, inet, *server);
    if (fault == QLatin1String("password")) {
        inet.setPassword(secret);
    } else if (fault == QLatin1String("user")) {
        inet.setUserName(QStringLiteral("nobody"));
    } else {
        inet.setRemoteHost(QStringLiteral("sftp://127.0.0.1:%1").arg(other.port()));
        inet.setPassword(secret);
    }
    // errorNumberOf runs the block and yields the number of the error it raised; every fault must
    // surface as CannotConnect.
    QCOMPARE(errorNumberOf([&] {
                 InetOperation operation(inet);
                 operation.run(FtpCommand::list());
             }),
             ErrorNumber::CannotConnect);
    QVERIFY(inet.ConnectFailed());
    QVERIFY2(inet.ConnectCause().startsWith(cause), qPrintable(inet.ConnectCause()));
    // The cause stays on one line and never echoes the password that was given.
    QVERIFY(!inet.ConnectCause().contains(QLatin1Char('\n')));
    QVERIFY(!inet.ConnectCause().contains(secret));
}

// The rows cover a first connect, a silent second connect, and a changed key that is refused,
// removed without confirmation, or removed and trusted again.
void InetSftpTest::hostKeyIsSettledBeforeThePassword_data() {
    QTest::addColumn<bool>("trustedBefore"); // the server's key was trusted in an earlier run
    QTest::addColumn<bool>("keyReplaced");   // the server has a new key since
    QTest::addColumn<QList<IdentityAnswer>>("answers");
    QTest::addColumn<bool>("confirmRemoval");
    QTest::addColumn<bool>("connects");
    using A = IdentityAnswer;
    QTest::newRow("first connect asks; cancel sends no password")
        << false << false << QList<A>{A::Cancel} << false << false;
    QTest::newRow("trust, then connect") << false << false << QList<A>{A::Trust} << false << true;
    QTest::newRow("second connect is silent") << true << false << QList<A>{} << false << true;
    QTest::newRow("changed key refused") << true << true << QList<A>{A::Cancel} << false << false;
    QTest::newRow("changed key: removal not confirmed")
        << true << true << QList<A>{A::Remove} << false << false;
    QTest::newRow("changed key: removed, asked again, trusted")
        << true << true << QList<A>{A::Remove, A::Trust} << true << true;
}

void InetSftpTest::hostKeyIsSettledBeforeThePassword() {
    QFETCH(bool, trustedBefore);
    QFETCH(bool, keyReplaced);
    QFETCH(QList<IdentityAnswer>, answers);
    QFETCH(bool, confirmRemoval);
    QFETCH(bool, connects);
    SSH_SERVER_START(server);
    server->writeFile("a.txt", "a");
    const QString oldFingerprint = server->hostKeyFingerprint();
    TrustStore store = TrustStore::hostKeys();
    // Removes any key stored for this host and port, so each row starts from a known store.
    QVERIFY(store.remove(server->host(), server->port()));
    if (trustedBefore)
        QVERIFY(store.store(hostKeyOf(*server)));
    if (keyReplaced)
        QVERIFY2(server->replaceHostKey(), qPrintable(SshServer::lastError()));
    const QString newFingerprint = server->hostKeyFingerprint();

    // Queues the identity answers in order, each Remove followed by the yes or no for its
    // confirmation prompt.
    ScriptedDialogs dialogs;
    for (IdentityAnswer answer : answers) {
        dialogs.answerIdentity(answer);
        if (answer == IdentityAnswer::Remove)
            dialogs.answer(confirmRemoval ? MsgAnswer::Yes : MsgAnswer::No);
    }
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    QString listing;
    bool failed = false;
    try {
        InetOperation operation(inet);
        listing = operation.list(QString());
    } catch (const AppError& error) {
        failed = true;
        QCOMPARE(error.number(), int(ErrorNumber::CannotConnect));
    }
    QCOMPARE(failed, !connects);
    // Every queued answer was used, so the control asked exactly as many questions as the row
    // expects.
    QCOMPARE(dialogs.pendingAnswers(), 0);
    // A password is sent only when the connection goes through, so the host key is settled before
    // it.
    QCOMPARE(server->sawPasswordAttempt(), connects);

    QList<Prompt> questions;
    for (const Prompt& prompt : dialogs.prompts()) {
        if (prompt.kind == Prompt::Kind::Identity)
            questions.append(prompt);
    }
    QCOMPARE(questions.size(), answers.size());
    if (!questions.isEmpty()) {
        const Prompt& first = questions.first();
        QCOMPARE(first.identityChanged, keyReplaced);
        // The first prompt names host and port, key type and new fingerprint, and for a replaced
        // key the old fingerprint too.
        QVERIFY(first.text.contains(QStringLiteral("127.0.0.1:%1").arg(server->port())));
        QVERIFY(first.text.contains(QStringLiteral("ssh-ed25519")));
        QVERIFY(first.text.contains(newFingerprint));
        if (keyReplaced)
            QVERIFY(first.text.contains(oldFingerprint));
    }
    if (connects) {
        QCOMPARE(listing, QStringLiteral("a.txt\r\n"));
        QCOMPARE(inet.Encryption(), QStringLiteral("SFTP"));
    } else {
        // The error text and the connect-failure line both say why.
        const QString cause = keyReplaced ? QStringLiteral("Host key changed: ")
                                          : QStringLiteral("The server's host key is not trusted: ");
        QVERIFY2(inet.ResponseInfo().startsWith(cause), qPrintable(inet.ResponseInfo()));
        QVERIFY2(inet.ConnectCause().startsWith(cause), qPrintable(inet.ConnectCause()));
        QVERIFY(!inet.ConnectCause().contains(QLatin1Char('\n')));
    }
    // What the store holds for the server afterwards.
    const auto stored = store.find(server->host(), server->port());
    // A connect stores the new fingerprint; otherwise the old one stays unless its removal was
    // confirmed. In the row where removal is not confirmed, trustedBefore is true and removed is
    // false, so the old fingerprint remains; a cancelled first connect leaves no entry.
    const bool removed = answers.contains(IdentityAnswer::Remove) && confirmRemoval;
    const QString expected =
        connects ? newFingerprint : (trustedBefore && !removed ? oldFingerprint : QString());
    QCOMPARE(stored ? stored->fingerprint : QString(), expected);
    if (stored) {
        QCOMPARE(stored->keyType, QStringLiteral("ssh-ed25519"));
        // The store file must be readable and writable by its owner alone.
        QCOMPARE(QFileInfo(store.filePath()).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ReadUser |
                                                                QFileDevice::WriteUser);
    }
}

CORVALA_TEST_MAIN(InetSftpTest)
#include "tst_inet_sftp.moc"
