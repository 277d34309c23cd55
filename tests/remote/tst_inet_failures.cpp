/*
 * Checks that the Inet control refuses or fails commands and stays usable afterwards. Some
 * refusals happen before anything runs: a missing host, a command issued while one executes, or
 * control characters in commands or credentials. These are caught through errorNumberOf and must
 * record no states and leave the server's files unchanged. Connection failures run through an
 * InetOperation, and ConnectCause must start with a fixed text and hold neither line breaks nor
 * the password. Cancel and the request timeout end long downloads while keeping the existing local
 * file, and the next command logs in again.
 */
#include "ErrorCapture.h"
#include "FtpServer.h"
#include "InetRunner.h"
#include "Sandbox.h"
#include "SilentServer.h"
#include "platform/AppError.h"
#include "platform/Wait.h"
#include "remote/InetOperation.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(FtpCommand)

namespace {} // namespace

// The control's refusals and failures: each must leave it usable for the next command.
class InetFailuresTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noRemoteHost();
    void stillExecuting();
    void cannotConnect_data();
    void cannotConnect();
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();
    void credentialsWithLineBreaksAreRefused();
    void cancelStopsAThrottledDownload();
    void requestTimeoutEndsAStalledDownload();
};

void InetFailuresTest::noRemoteHost() {
    Inet inet;
    InetRunner runner(inet);
    // Without a remote host the control refuses both the command object and its text form.
    QCOMPARE(errorNumberOf([&] { inet.Execute(FtpCommand::list()); }), ErrorNumber::NoRemoteHost);
    QCOMPARE(errorNumberOf([&] { inet.Execute(QStringLiteral("DIR")); }), ErrorNumber::NoRemoteHost);
    // A host made only of blanks counts as no host.
    inet.setRemoteHost(QStringLiteral("   "));
    QCOMPARE(errorNumberOf([&] { inet.Execute(QStringLiteral("QUIT")); }), ErrorNumber::NoRemoteHost);
    QVERIFY(!inet.StillExecuting());
    // The refusals emitted no StateChanged, so the runner recorded nothing.
    QVERIFY(runner.states().isEmpty());
    inet.Cancel(); // nothing runs: nothing happens
    QVERIFY(!inet.StillExecuting());
}

void InetFailuresTest::stillExecuting() {
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
    server->writeFile("a.txt", "a");
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);

    // A second command from an event handler while the login is still waited for.
    QList<int> refusedDuringLogin;
    // Tries a second Execute from inside the StateChanged handler when state 1, the first of
    // kLogin, is reported.
    QObject::connect(&inet, &Inet::StateChanged, &inet, [&](int state) {
        if (state == 1)
            refusedDuringLogin << errorNumberOf([&] { inet.Execute(FtpCommand::list()); });
    });
    // The login runs with its command as one job: Execute returns at once.
    inet.Execute(FtpCommand::list());
    QVERIFY(inet.StillExecuting());
    QString description;
    // A second command issued from outside the handler is refused with StillExecuting and this
    // exact description.
    QCOMPARE(errorNumberOf([&] { inet.Execute(FtpCommand::remove("a.txt")); }, &description),
             ErrorNumber::StillExecuting);
    QCOMPARE(description, QStringLiteral("Still executing last request"));
    Wait::whileTrue([&] { return inet.StillExecuting(); });
    // Exactly one refusal was recorded, so state 1 was reported once during the login.
    QCOMPARE(refusedDuringLogin, QList<int>({ErrorNumber::StillExecuting}));
    QCOMPARE(runner.states().last(), 12);
    // The first list completed and its listing can be read, while the refused delete left a.txt in
    // place.
    QCOMPARE(inet.GetChunk(1000), QStringLiteral("a.txt\r\n"));
    QVERIFY(QFile::exists(server->path("a.txt")));
}

void InetFailuresTest::cannotConnect_data() {
    QTest::addColumn<int>("kind"); // -1: no server at all
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause"); // how ConnectCause() begins
    const QString login = QStringLiteral("The server refused the login: 530 ");
    // Rows with kind -1 build their fault without a running server; the rest use a real server
    // with bad credentials and share the 530 prefix.
    QTest::newRow("server down") << -1 << "down"
                                 << "The connection was refused or the server could not be reached: ";
    QTest::newRow("server never answers") << -1 << "silent"
                                          << "The server did not answer in time: ";
    QTest::newRow("address not valid") << -1 << "address"
                                       << "The server address is not valid.";
    QTest::newRow("host name not found") << -1 << "unknown"
                                         << "The host name was not found: ";
    QTest::newRow("wrong password, pyftpdlib") << int(FtpServer::Kind::Pyftpdlib) << "password" << login;
    QTest::newRow("wrong password, vsftpd") << int(FtpServer::Kind::Vsftpd) << "password" << login;
    QTest::newRow("unknown user, pyftpdlib") << int(FtpServer::Kind::Pyftpdlib) << "user" << login;
}

void InetFailuresTest::cannotConnect() {
    QFETCH(int, kind);
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    // A distinctive password that the checks below look for in ResponseInfo and ConnectCause.
    const QString secret = QStringLiteral("Wr0ng-Secret");

    Inet inet;
    InetRunner runner(inet);
    inet.setUserName(QStringLiteral("nobody"));
    inet.setPassword(secret);
    std::unique_ptr<FtpServer> server;
    SilentServer silent;
    if (kind >= 0) {
        server = FtpServer::start(FtpServer::Kind(kind));
        // A server kind that cannot be started here skips the row instead of failing it, when
        // lastError starts with unavailable.
        if (!server && FtpServer::lastError().startsWith(QLatin1String("unavailable")))
            QSKIP(qPrintable(FtpServer::lastError()));
        QVERIFY2(server, qPrintable(FtpServer::lastError()));
        runner.connectTo(*server);
        // For the password fault the user from connectTo stays and the wrong password is set
        // again; otherwise the real password stays and the user becomes nobody.
        if (fault == QLatin1String("password"))
            inet.setPassword(secret);
        else
            inet.setUserName(QStringLiteral("nobody"));
    } else if (fault == QLatin1String("down")) {
        // stopped goes out of scope at the end of this branch, before the operation below connects
        // to its address.
        auto stopped = FtpServer::start(FtpServer::Kind::Pyftpdlib);
        QVERIFY2(stopped, qPrintable(FtpServer::lastError()));
        inet.setRemoteHost(stopped->address());
    } else if (fault == QLatin1String("silent")) {
        inet.setRemoteHost(QStringLiteral("127.0.0.1:%1").arg(silent.port()));
        // A one-second request timeout lets this row reach its did-not-answer cause quickly.
        inet.setRequestTimeout(1);
    } else if (fault == QLatin1String("unknown")) {
        // The reserved top-level name never resolves.
        inet.setRemoteHost(QStringLiteral("no-such-host.invalid"));
    } else {
        inet.setRemoteHost(QStringLiteral("127.0.0.1:notaport"));
    }

    // The InetOperation is scoped to the lambda, so it is destroyed before the checks below.
    QCOMPARE(errorNumberOf([&] {
                 InetOperation operation(inet);
                 operation.run(FtpCommand::list());
             }),
             ErrorNumber::CannotConnect);
    QVERIFY(!inet.StillExecuting());
    // Neither the control nor its operations stay busy after the failure, so a next command can
    // start.
    QVERIFY(!inet.operations().busy());
    // The address row is exempt from the final-state check; every other row must end in state 10.
    if (fault != QLatin1String("address"))
        QCOMPARE(runner.states().last(), 10);
    QVERIFY(!inet.ResponseInfo().contains(secret));
    if (fault == QLatin1String("password") || fault == QLatin1String("user"))
        QCOMPARE(inet.ResponseCode(), 530);
    // Only the start of the cause is compared, against the prefix given in the data row.
    QVERIFY2(inet.ConnectCause().startsWith(cause), qPrintable(inet.ConnectCause()));
    QVERIFY(!inet.ConnectCause().contains(QLatin1Char('\n')));
    QVERIFY(!inet.ConnectCause().contains(secret));

    if (server) {
        // Put right, the same control connects.
        runner.connectTo(*server);
        runner.clearStates();
        runner.list();
        QCOMPARE(runner.states().last(), 12);
        // A successful connect clears the cause left by the failure.
        QVERIFY(inet.ConnectCause().isEmpty());
    }
}

void InetFailuresTest::controlCharactersAreRefused_data() {
    QTest::addColumn<FtpCommand>("command");
    QTest::addColumn<QString>("text"); // used instead when not empty
    // Each row puts a control character into an argument, most of them followed by a DELE of
    // victim.txt.
    QTest::newRow("delete with CR LF") << FtpCommand::remove("x\r\nDELE victim.txt") << "";
    QTest::newRow("rename target with LF") << FtpCommand::rename("a", "b\nDELE victim.txt") << "";
    QTest::newRow("get with a NUL") << FtpCommand::get(QStringLiteral("victim.txt") + QChar(0) + "x",
                                                       "/tmp/x")
                                    << "";
    QTest::newRow("mkdir with DEL") << FtpCommand::mkdir(QStringLiteral("d") + QChar(0x7F)) << "";
    QTest::newRow("list with a tab") << FtpCommand::list("a\tb") << "";
    // A default FtpCommand paired with text sends the row through the string form of Execute.
    QTest::newRow("text form") << FtpCommand() << "DELETE x\r\nDELE victim.txt";
}

void InetFailuresTest::controlCharactersAreRefused() {
    QFETCH(FtpCommand, command);
    QFETCH(QString, text);
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
    server->writeFile("victim.txt", "v");
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);

    QCOMPARE(errorNumberOf([&] { text.isEmpty() ? inet.Execute(command) : inet.Execute(text); }),
             ErrorNumber::InvalidCall);
    QVERIFY(!inet.StillExecuting());
    QVERIFY(runner.states().isEmpty()); // refused before any connect
    // victim.txt is unchanged, so no DELE reached the server.
    QCOMPARE(server->readFile("victim.txt"), QByteArray("v"));

    // After a session exists, too.
    runner.list();
    QCOMPARE(errorNumberOf([&] { text.isEmpty() ? inet.Execute(command) : inet.Execute(text); }),
             ErrorNumber::InvalidCall);
    QCOMPARE(server->readFile("victim.txt"), QByteArray("v"));
    // The session still works after the refusal, and victim.txt is still listed.
    QCOMPARE(runner.list(), QStringLiteral("victim.txt\r\n"));
}

void InetFailuresTest::credentialsWithLineBreaksAreRefused() {
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
    server->writeFile("victim.txt", "v");
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    // Line breaks are refused in the user name and the password alike, before any connect.
    inet.setUserName(server->user() + QStringLiteral("\r\nDELE victim.txt"));
    QCOMPARE(errorNumberOf([&] { inet.Execute(FtpCommand::list()); }), ErrorNumber::InvalidCall);
    // Restores the user so that the second refusal can only come from the password.
    inet.setUserName(server->user());
    inet.setPassword(server->password() + QStringLiteral("\nDELE victim.txt"));
    QCOMPARE(errorNumberOf([&] { inet.Execute(FtpCommand::list()); }), ErrorNumber::InvalidCall);
    QVERIFY(!inet.StillExecuting());
    QVERIFY(runner.states().isEmpty());
    QCOMPARE(server->readFile("victim.txt"), QByteArray("v"));
}

namespace {
// A local file that a failed or cancelled download must leave as it is.
QString existingLocalFile(const QTemporaryDir& dir, const char* name) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("keep me");
    return path;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    // A missing file reads as empty, which differs from keep me.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

void InetFailuresTest::cancelStopsAThrottledDownload() {
    FtpServer::Options options;
    // At 256 KiB per second the 20 MiB file would take 20 * 1024 / 256 = 80 seconds.
    options.throttleBytesPerSecond = 256 * 1024;
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
    server->writeFile("slow.bin", QByteArray(20 * 1024 * 1024, 's'));
    QTemporaryDir local;
    const QString target = existingLocalFile(local, "slow.bin");
    // Lists every file other than the target, which are the staging files a transfer left behind.
    const auto stagingFiles = [&] {
        QStringList others = QDir(local.path()).entryList(QDir::Files);
        others.removeAll(QStringLiteral("slow.bin"));
        return others;
    };

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    inet.Execute(FtpCommand::get("slow.bin", target));
    QTRY_VERIFY_WITH_TIMEOUT(runner.states().contains(7), 20000); // the response is arriving
    inet.Cancel();
    // Far sooner than the 80 seconds the whole file would take.
    QTRY_VERIFY_WITH_TIMEOUT(!inet.StillExecuting(), 5000);
    // A cancelled transfer ends in state 10, as a failed connect does.
    QCOMPARE(runner.states().last(), 10);
    QCOMPARE(contentsOf(target), QByteArray("keep me"));
    // The worker drops its staging file as the cancelled transfer ends.
    QTRY_COMPARE(stagingFiles(), QStringList());

    // The next command logs in again and is not stopped by the earlier cancel.
    runner.clearStates();
    QCOMPARE(runner.list(), QStringLiteral("slow.bin\r\n"));
    // kLogin followed by kCommand: a fresh login, then the listing.
    QCOMPARE(runner.states(), QList<int>({1, 2, 3, 4, 5, 7, 8, 12}));
}

void InetFailuresTest::requestTimeoutEndsAStalledDownload() {
    FtpServer::Options options;
    // The server stops sending after 64 KiB of the 8 MiB file.
    options.stallAfterBytes = 64 * 1024;
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
    server->writeFile("stalls.bin", QByteArray(8 * 1024 * 1024, 'x'));
    QTemporaryDir local;
    const QString target = existingLocalFile(local, "stalls.bin");

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    // Set after connectTo, which sets 30, so two seconds is the value in effect.
    inet.setRequestTimeout(2);
    inet.Execute(FtpCommand::get("stalls.bin", target));
    // The stalled transfer ends by the time-out, not by the server's own (300 s).
    QTRY_VERIFY_WITH_TIMEOUT(!inet.StillExecuting(), 60000);
    // The timed-out transfer reports state 11 among its states, as a server error does.
    QVERIFY(runner.states().contains(11));
    // No staging file remains beside the target, and the target keeps its content.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files), QStringList{"stalls.bin"});
    QCOMPARE(contentsOf(target), QByteArray("keep me"));

    runner.clearStates();
    // The control still lists after the timeout.
    QCOMPARE(runner.list(), QStringLiteral("stalls.bin\r\n"));
}

CORVALA_TEST_MAIN(InetFailuresTest)
#include "tst_inet_failures.moc"
