/*
 * Runs the control against a Python FTP server started with a named misbehaviour, and against
 * local input such as a FIFO or a name that is not UTF-8. Each test checks that its case ends in a
 * stated runner state, reply code and message, without hanging and without harming files. Each
 * test starts its own server, drives an Inet through an InetRunner, then reads the runner's
 * recorded states, the Inet's reply fields and the server's disk and received commands. The memory
 * check reads the process's peak resident size, which only grows, so it also covers every earlier
 * row and test.
 */
#include "FtpServer.h"
#include "InetRunner.h"
#include "Sandbox.h"
#include "platform/Wait.h"

#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Registers FtpCommand with Qt's meta-type system so it can be a QTest column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(FtpCommand)

namespace {

// Starts a pyftpdlib server told to misbehave in the named way; a null result means it did not
// start, and callers then report FtpServer::lastError().
std::unique_ptr<FtpServer> startHostile(const QString& hostileCase) {
    FtpServer::Options options;
    options.hostileCase = hostileCase;
    return FtpServer::start(FtpServer::Kind::Pyftpdlib, options);
}

// A line the server received that holds a control byte (its repr shows an escape).
bool anyControlByte(const QList<QByteArray>& received) {
    return std::any_of(received.begin(), received.end(), [](const QByteArray& line) {
        return line.contains("\\r") || line.contains("\\n") || line.contains("\\x");
    });
}

// getrusage on Linux reports ru_maxrss in kilobytes, so dividing by 1024 gives megabytes:
// 1,536,000 KB becomes 1500.
qint64 peakMemoryMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

// The control against servers that misbehave on purpose, and against local input that would block it.
class InetHostileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostileServer_data();
    void hostileServer();
    void directoryLinksAreAllToldApart();
    void cancelEndsAFlood();
    void nameThatIsNotUtf8StillWorks();
    void cutDownloadKeepsTheLocalFile();
    void shortUploadTheServerCallsCompleteIsSentAgain();
    void fifoIsRefusedBeforeAnythingBlocks();
    void sameCredentialsOnASecondServer();
};

// Each row names the server misbehaviour, the command run, and the final runner state, reply code
// and reply text that must follow; the 421 rows expect the server's own text, while the flood and
// PWD rows expect text the control writes itself.
void InetHostileTest::hostileServer_data() {
    QTest::addColumn<QString>("hostileCase");
    QTest::addColumn<FtpCommand>("command");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("info");

    QTest::newRow("endless listing ends with an error, memory bounded")
        << "flood" << FtpCommand::list() << 11 << 23 << "The listing is larger than 256 MB; it was not kept.";
    QTest::newRow("421 at login") << "421-login" << FtpCommand::list() << 10 << 421
                                  << "Too many users, come back later.";
    QTest::newRow("421 at a listing")
        << "421-list" << FtpCommand::list() << 11 << 421 << "Service closing for maintenance.";
    QTest::newRow("PWD reply holding a CR never reaches DELE")
        << "pwd-cr" << FtpCommand::remove("victim") << 11 << 3
        << "The path holds a control character; nothing was sent.";
}

void InetHostileTest::hostileServer() {
    QFETCH(QString, hostileCase);
    QFETCH(FtpCommand, command);
    QFETCH(int, state);
    QFETCH(int, code);
    QFETCH(QString, info);
    const auto server = startHostile(hostileCase);
    QVERIFY2(server, qPrintable(FtpServer::lastError()));
    // This is the file the pwd-cr row's DELE would hit; every row checks afterwards that it is
    // untouched.
    server->writeFile("victim", "keep me");

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    runner.run(command);
    QCOMPARE(runner.states().last(), state);
    QCOMPARE(inet.ResponseCode(), code);
    QCOMPARE(inet.ResponseInfo(), info);
    // GetChunk yields nothing, so no part of a refused or over-limit listing is handed to the
    // caller.
    QVERIFY(inet.GetChunk(100).isEmpty());

    // No command the server received carried a CR, LF or escaped byte, which is how the pwd-cr row
    // shows the tainted path was never sent.
    QVERIFY(!anyControlByte(server->receivedCommands()));
    QCOMPARE(server->readFile("victim"), QByteArray("keep me"));
    // The listing was cut at its limit, not held whole (the flood would have reached gigabytes).
    QVERIFY(peakMemoryMegabytes() < 1500);
}

void InetHostileTest::directoryLinksAreAllToldApart() {
    // 10,000 links, each probe answered with a long reply: more than one request can hold.
    const auto server = startHostile(QStringLiteral("links"));
    QVERIFY2(server, qPrintable(FtpServer::lastError()));
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    // Five-digit zero padding makes text order equal number order, so after sorting lines[i]
    // belongs to link i.
    const QStringList lines = InetRunner::sortedLines(runner.list());
    QCOMPARE(runner.states().last(), 12);
    QCOMPARE(lines.size(), 10000);
    for (int i = 0; i < lines.size(); ++i) {
        // Even links are directories and end in a slash: i = 42 gives link00042/, and i = 7 gives
        // link00007.
        const QString expected = QStringLiteral("link%1").arg(i, 5, 10, QLatin1Char('0')) +
                                 (i % 2 == 0 ? QStringLiteral("/") : QString());
        QCOMPARE(lines[i], expected);
    }
}

void InetHostileTest::cancelEndsAFlood() {
    const auto server = startHostile(QStringLiteral("flood"));
    QVERIFY2(server, qPrintable(FtpServer::lastError()));
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    // Execute returns at once, unlike runner.run, so the test can cancel mid-listing after polling
    // up to 20 seconds for state 7.
    inet.Execute(FtpCommand::list());
    QTRY_VERIFY_WITH_TIMEOUT(runner.states().contains(7), 20000);
    inet.Cancel();
    // Nothing waits between the two calls, so Cancel must already have stopped the worker when it
    // returns.
    QVERIFY(!inet.StillExecuting());
    QCOMPARE(runner.states().last(), 10);

    // The worker left the flood: the next command runs and is not stopped by the cancel.
    runner.clearStates();
    runner.run(FtpCommand::mkdir("after"));
    QCOMPARE(runner.states().last(), 12);
    QVERIFY(QFileInfo(server->path("after")).isDir());
}

void InetHostileTest::nameThatIsNotUtf8StillWorks() {
    const auto server = startHostile(QStringLiteral("latin1"));
    QVERIFY2(server, qPrintable(FtpServer::lastError()));
    // The path is built from raw bytes so the name keeps a single byte that is not valid UTF-8,
    // which a QString passed through encodeName could not carry.
    const QByteArray rawName = QFile::encodeName(server->root()) + "/caf\xe9.jpg";
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "latin", 5), 5);
    ::close(fd);

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    // The listing shows the bad byte as U+FFFD; fetching and removing by this shown name must
    // still reach the file with the raw name.
    const QString shown = QStringLiteral("caf") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".jpg");
    QCOMPARE(runner.list(), shown + QStringLiteral("\r\n"));

    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("fetched.jpg"));
    runner.run(FtpCommand::get(shown, target));
    QCOMPARE(runner.states().last(), 12);
    QFile fetched(target);
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    QCOMPARE(fetched.readAll(), QByteArray("latin"));

    runner.run(FtpCommand::remove(shown));
    QCOMPARE(runner.states().last(), 12);
    struct stat st {};
    // lstat failing on the raw name shows the original file itself is gone.
    QCOMPARE(::lstat(rawName.constData(), &st), -1);
}

// The server announces a size, sends less and still says 226: the file already there stays whole.
void InetHostileTest::cutDownloadKeepsTheLocalFile() {
    const auto server = startHostile(QStringLiteral("short-retr"));
    QVERIFY2(server, qPrintable(FtpServer::lastError()));
    // In short-retr the server sends 50000 of these 100000 bytes and still reports completion, as
    // the expected message states.
    server->writeFile("photo.jpg", QByteArray(100000, 'n'));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("photo.jpg"));
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old photo");
    existing.close();

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    runner.run(FtpCommand::get(QStringLiteral("photo.jpg"), target));
    QCOMPARE(runner.states().last(), 11);
    QCOMPARE(inet.ResponseInfo(), QStringLiteral("Only 50000 of 100000 bytes of /photo.jpg arrived."));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    // The earlier local file keeps its content, and the listing below includes hidden files so a
    // hidden partial file would also fail the check.
    QCOMPARE(existing.readAll(), QByteArray("old photo"));
    // Nothing of the cut transfer is left beside it.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.jpg"});
}

// The server answers 226 but holds half the file (its data connection broke after our last bytes
// had left): the size it holds tells, and the rest is sent after what it holds.
void InetHostileTest::shortUploadTheServerCallsCompleteIsSentAgain() {
    const auto server = startHostile(QStringLiteral("short-stor"));
    QVERIFY2(server, qPrintable(FtpServer::lastError()));
    QTemporaryDir local;
    // The value i*7 mod 251 repeats only every 251 positions, so bytes placed at a wrong offset
    // would not match: position 3 holds 21, and position 40 holds 29.
    QByteArray photo(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 7 % 251);
    const QString source = local.filePath(QStringLiteral("photo.jpg"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(photo) == photo.size());
    file.close();

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    runner.run(FtpCommand::put(source, QStringLiteral("photo.jpg")));
    QCOMPARE(runner.states().last(), 12);
    QCOMPARE(server->readFile(QStringLiteral("photo.jpg")), photo);
    // Received commands are stored quoted, hence the leading quote in the APPE match; the missing
    // part must have gone up by APPE.
    const QList<QByteArray> received = server->receivedCommands();
    QVERIFY2(std::any_of(received.begin(), received.end(),
                         [](const QByteArray& line) { return line.startsWith("'APPE "); }),
             qPrintable(received.join(" | ")));
}

void InetHostileTest::fifoIsRefusedBeforeAnythingBlocks() {
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
    QTemporaryDir local;
    const QString fifo = local.filePath(QStringLiteral("pipe"));
    // A named pipe would block a plain read until a writer appears, so the put must refuse it
    // before opening it for data.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    runner.run(FtpCommand::put(fifo, "pipe"));
    QCOMPARE(runner.states().last(), 11);
    QVERIFY2(inet.ResponseInfo().endsWith(QLatin1String("not a regular file")),
             qPrintable(inet.ResponseInfo()));
    QVERIFY(!QFileInfo::exists(server->path("pipe")));
    // The worker is free: the next command runs.
    QCOMPARE(runner.list(), QString());
    // The fresh server's root is empty, so the listing is an empty string; ending on state 12
    // shows the worker took the next command after the refusal.
    QCOMPARE(runner.states().last(), 12);
}

void InetHostileTest::sameCredentialsOnASecondServer() {
    // Both servers take the same user name and password; only the address differs.
    FTP_SERVER_START(first, FtpServer::Kind::Pyftpdlib);
    FTP_SERVER_START(second, FtpServer::Kind::Pyftpdlib);
    // Equal credentials leave host and port as the only difference, so a session kept for the
    // first server must not serve the second.
    QCOMPARE(first->user(), second->user());
    QCOMPARE(first->password(), second->password());
    first->writeFile("first.jpg", "1");
    second->writeFile("second.jpg", "2");

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*first);
    QCOMPARE(runner.list(), QStringLiteral("first.jpg\r\n"));
    runner.connectTo(*second);
    QCOMPARE(runner.list(), QStringLiteral("second.jpg\r\n"));
}

CORVALA_TEST_MAIN(InetHostileTest)
#include "tst_inet_hostile.moc"
