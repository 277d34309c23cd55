/*
 * Runs the Inet control against real FTP servers, with one row per server kind wherever a _data
 * slot adds them. Each test checks both the files on the server's disk and the states InetRunner
 * records. Each test starts a server, connects an Inet through an InetRunner, and drives commands
 * through run or list. Both wait until StillExecuting is false, so every check after them sees a
 * finished command. kLogin and kCommand are the expected sequences: the first command of a session
 * reports both, and a later one reports only kCommand.
 */
#include "FtpServer.h"
#include "InetRunner.h"
#include "Sandbox.h"
#include "platform/Wait.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(FtpServer::Kind)

namespace {

// Gives the calling test one row per server kind, so each such test runs its body twice.
void addServerKinds() {
    QTest::addColumn<FtpServer::Kind>("kind");
    QTest::newRow("pyftpdlib") << FtpServer::Kind::Pyftpdlib;
    QTest::newRow("vsftpd") << FtpServer::Kind::Vsftpd;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed makes the content identical on every run; fillRange writes size / 4 words,
    // which for the 20 MiB used below fills every byte.
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QByteArray readLocal(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so it compares unequal to any
    // non-empty expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeLocal(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

const QList<int> kLogin{1, 2, 3, 4};
const QList<int> kCommand{5, 7, 8, 12};

} // namespace

// The control against real servers: what each command does on the server's disk and in the states.
class InetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsEveryKindOfEntry_data() { addServerKinds(); }
    void listsEveryKindOfEntry();
    void longListingIsReadWhole_data() { addServerKinds(); }
    void longListingIsReadWhole();
    void cdupMovesTheCurrentDirectory();
    void getAndPutLargeFiles_data() { addServerKinds(); }
    void getAndPutLargeFiles();
    void deleteRenameAndMakeDirectory_data() { addServerKinds(); }
    void deleteRenameAndMakeDirectory();
    void serverErrorLeavesTheSessionUsable_data() { addServerKinds(); }
    void serverErrorLeavesTheSessionUsable();
    void droppedConnectionIsRestored_data() { addServerKinds(); }
    void droppedConnectionIsRestored();
    void quitClosesAndTheNextCommandLogsIn();
};

void InetTest::listsEveryKindOfEntry() {
    QFETCH(FtpServer::Kind, kind);
    FTP_SERVER_START(server, kind);
    server->writeFile("a.txt", "a");
    server->writeFile("name with spaces.jpg", "b");
    server->writeFile(QString::fromUtf8("ünïcødé 日本.gif"), "c");
    server->writeFile("sub dir/inner.txt", "d");
    server->makeDir("empty");
    // The links are relative to the server root; the listing shows the directory link with a
    // trailing slash and the file link without one.
    QVERIFY(QFile::link("sub dir", server->path("link to dir")));
    QVERIFY(QFile::link("a.txt", server->path("link to file")));

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    const QString listing = runner.list(QString(), 512);
    QCOMPARE(runner.states(), kLogin + kCommand);
    QCOMPARE(inet.currentDirectory(), QStringLiteral("/"));
    QVERIFY(listing.endsWith(QStringLiteral("\r\n")));
    // Sorting removes the server's own order; directories, and the link to one, end in a slash.
    QCOMPARE(InetRunner::sortedLines(listing),
             QStringList({"a.txt", "empty/", "link to dir/", "link to file", "name with spaces.jpg",
                          "sub dir/", QString::fromUtf8("ünïcødé 日本.gif")}));

    QCOMPARE(runner.list("sub dir/"), QStringLiteral("inner.txt\r\n"));
    QCOMPARE(runner.list("link to dir/"), QStringLiteral("inner.txt\r\n"));
    // An empty directory yields no chunk at all, so list returns an empty string rather than a
    // lone CR LF.
    QCOMPARE(runner.list("empty/"), QString());
    QCOMPARE(runner.states().mid(kLogin.size() + kCommand.size()).last(), 12);
    // Once a listing has been read whole, further GetChunk calls return an empty string.
    QCOMPARE(inet.GetChunk(100), QString());
}

void InetTest::longListingIsReadWhole() {
    QFETCH(FtpServer::Kind, kind);
    FTP_SERVER_START(server, kind);
    constexpr int count = 3000;
    const QString padding(80, QLatin1Char('x'));
    for (int i = 0; i < count; ++i)
        server->writeFile(QStringLiteral("many/%1 %2.jpg").arg(i, 4, 10, QLatin1Char('0')).arg(padding), {});

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    const QString listing = runner.list("many/");
    // 3000 lines of 89 characters plus CR LF come to 273000 characters, above the 250000 checked
    // here.
    QVERIFY(listing.size() > 10000 * 25);
    const QStringList lines = InetRunner::sortedLines(listing);
    QCOMPARE(lines.size(), count);
    QCOMPARE(lines.last(), QStringLiteral("2999 %1.jpg").arg(padding));
}

void InetTest::cdupMovesTheCurrentDirectory() {
    FtpServer::Options options;
    // The login lands in photos/2001, so the first listing and currentDirectory start there rather
    // than at the root.
    options.loginDirectory = QStringLiteral("photos/2001");
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
    server->writeFile("photos/2001/in 2001.jpg", "x");
    server->writeFile("photos/in photos.jpg", "x");
    server->writeFile("top.jpg", "x");

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    QCOMPARE(runner.list(), QStringLiteral("in 2001.jpg\r\n"));
    QCOMPARE(inet.currentDirectory(), QStringLiteral("/photos/2001"));

    // CDUP reports 5, 8 and 12, without the 7 that the listings add.
    QCOMPARE(runner.run(FtpCommand::cdup()), QList<int>({5, 8, 12}));
    QCOMPARE(inet.currentDirectory(), QStringLiteral("/photos"));
    QCOMPARE(InetRunner::sortedLines(runner.list()), QStringList({"2001/", "in photos.jpg"}));
    QCOMPARE(runner.list("2001/"), QStringLiteral("in 2001.jpg\r\n"));
    // A path with ../ lists the root while the current directory stays /photos, as the next CDUP
    // and listing rely on.
    QCOMPARE(InetRunner::sortedLines(runner.list("../")), QStringList({"photos/", "top.jpg"}));

    // The text form of CDUP goes straight to Execute; QTRY_VERIFY processes events while polling
    // until the command ends.
    inet.Execute(QStringLiteral("CDUP"));
    QTRY_VERIFY(!inet.StillExecuting());
    QCOMPARE(runner.list("photos/2001/"), QStringLiteral("in 2001.jpg\r\n"));
    inet.Execute(QStringLiteral("CDUP")); // at the root it stays there
    QTRY_VERIFY(!inet.StillExecuting());
    QCOMPARE(inet.currentDirectory(), QStringLiteral("/"));
}

void InetTest::getAndPutLargeFiles() {
    QFETCH(FtpServer::Kind, kind);
    FTP_SERVER_START(server, kind);
    const QByteArray content = randomBytes(20 * 1024 * 1024);
    server->writeFile("big dir/big file.bin", content);
    QTemporaryDir local;
    const QString target = local.filePath(QString::fromUtf8("copy ü.bin"));
    // The target already exists with other content, so the get has to replace it.
    writeLocal(target, "older content");

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    QCOMPARE(runner.run(FtpCommand::get("big dir/big file.bin", target)), kLogin + kCommand);
    QVERIFY(readLocal(target) == content);
    // Only the target remains in the directory; nothing else is left beside it.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files), QStringList({QString::fromUtf8("copy ü.bin")}));

    // The put reuses the session opened by the get, so only kCommand is reported.
    QCOMPARE(runner.run(FtpCommand::put(target, QString::fromUtf8("big dir/up loaded ü.bin"))), kCommand);
    QVERIFY(server->readFile(QString::fromUtf8("big dir/up loaded ü.bin")) == content);

    // The text form, with paths free of blanks as the windows build them.
    const QString plain = local.filePath("plain.bin");
    QVERIFY(QFile::copy(target, plain));
    inet.Execute(QStringLiteral("PUT %1 uploaded.bin").arg(plain));
    Wait::whileTrue([&] { return inet.StillExecuting(); });
    // states() holds every state so far, and its last one comes from this put.
    QCOMPARE(runner.states().last(), 12);
    QVERIFY(server->readFile("uploaded.bin") == content);
    inet.Execute(QStringLiteral("GET uploaded.bin %1").arg(local.filePath("again.bin")));
    Wait::whileTrue([&] { return inet.StillExecuting(); });
    QVERIFY(readLocal(local.filePath("again.bin")) == content);

    // A name near the file system's limit: the staging file beside it keeps a short name.
    const QString longName = QString(240, u'n') + QStringLiteral(".jpg");
    server->writeFile(longName, "long");
    QCOMPARE(runner.run(FtpCommand::get(longName, local.filePath(longName))).last(), 12);
    QCOMPARE(readLocal(local.filePath(longName)), QByteArray("long"));
}

void InetTest::deleteRenameAndMakeDirectory() {
    QFETCH(FtpServer::Kind, kind);
    FTP_SERVER_START(server, kind);
    server->writeFile("old file.txt", "old");
    server->writeFile("sub/a b.txt", "ab");

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    // kLogin followed by 5, 7, 8, 12, which is kLogin + kCommand, because the delete is the
    // session's first command.
    QCOMPARE(runner.run(FtpCommand::remove("old file.txt")), kLogin + QList<int>({5, 7, 8, 12}));
    QVERIFY(!QFile::exists(server->path("old file.txt")));

    QCOMPARE(runner.run(FtpCommand::rename("sub/a b.txt", QString::fromUtf8("sub/c d ü.txt"))).last(), 12);
    QVERIFY(!QFile::exists(server->path("sub/a b.txt")));
    QCOMPARE(server->readFile(QString::fromUtf8("sub/c d ü.txt")), QByteArray("ab"));

    QCOMPARE(runner.run(FtpCommand::mkdir("new dir")).last(), 12);
    // This mkdir needs the previous one to have created new dir.
    QCOMPARE(runner.run(FtpCommand::mkdir("new dir/inner")).last(), 12);
    QVERIFY(QFileInfo(server->path("new dir/inner")).isDir());
    // After the delete and the rename, only the two directories remain at the root.
    QCOMPARE(InetRunner::sortedLines(runner.list()), QStringList({"new dir/", "sub/"}));
}

void InetTest::serverErrorLeavesTheSessionUsable() {
    QFETCH(FtpServer::Kind, kind);
    FTP_SERVER_START(server, kind);
    server->writeFile("there.txt", "t");
    QTemporaryDir local;
    const QString target = local.filePath("kept.txt");
    writeLocal(target, "keep me");

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    // A failed get ends in state 11 instead of 12, and the server's 550 reply is kept in
    // ResponseCode.
    QCOMPARE(runner.run(FtpCommand::get("missing.txt", target)).last(), 11);
    QCOMPARE(inet.ResponseCode(), 550);
    QVERIFY(!inet.ResponseInfo().isEmpty());
    QCOMPARE(readLocal(target), QByteArray("keep me"));
    // The failed get leaves the existing target as it was, with no other file beside it.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files), QStringList({"kept.txt"}));

    struct Failing {
        FtpCommand command;
        const char* what;
    };
    // Each entry fails on the server or locally; `what` labels the message when a check fails.
    const Failing failing[] = {
        {FtpCommand::remove("missing.txt"), "delete"},
        {FtpCommand::rename("missing.txt", "there.txt"), "rename of a missing file"},
        {FtpCommand::mkdir("there.txt"), "make a directory over a file"},
        {FtpCommand::put(local.filePath("no such local file"), "x.txt"), "put of a missing local file"},
    };
    for (const Failing& f : failing) {
        QCOMPARE(runner.run(f.command).last(), 11);
        QVERIFY2(inet.ResponseCode() != 0, f.what);
        QVERIFY2(!inet.ResponseInfo().isEmpty(), f.what);
    }
    // None of the failing commands touched there.txt, including the rename onto it.
    QCOMPARE(server->readFile("there.txt"), QByteArray("t"));

    runner.clearStates();
    QCOMPARE(runner.list(), QStringLiteral("there.txt\r\n"));
    QCOMPARE(runner.states(), kCommand); // the same session: no new login
}

void InetTest::droppedConnectionIsRestored() {
    QFETCH(FtpServer::Kind, kind);
    FtpServer::Options options;
    // With a one-second idle timeout the server drops the session between commands; the test waits
    // for this through idleTimeouts.
    options.idleTimeoutSeconds = 1;
    FTP_SERVER_START(server, kind, options);
    server->writeFile("photos/a.jpg", "a");

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    QCOMPARE(runner.list("photos/"), QStringLiteral("a.jpg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(server->idleTimeouts() >= 1, 20000);

    runner.clearStates();
    QCOMPARE(runner.list("photos/"), QStringLiteral("a.jpg\r\n"));
    QCOMPARE(runner.states().last(), 12);
    // The listing with a path left the current directory at the root after the reconnect.
    QCOMPARE(inet.currentDirectory(), QStringLiteral("/"));
    QTRY_VERIFY_WITH_TIMEOUT(server->idleTimeouts() >= 2, 20000);
    // A second drop before this delete checks that restoring works for a command other than a
    // listing.
    QCOMPARE(runner.run(FtpCommand::remove("photos/a.jpg")).last(), 12);
    QVERIFY(!QFile::exists(server->path("photos/a.jpg")));
}

void InetTest::quitClosesAndTheNextCommandLogsIn() {
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    QCOMPARE(runner.run(FtpCommand::quit()), QList<int>({9, 10})); // nothing open yet
    runner.list();
    QCOMPARE(runner.run(FtpCommand::quit()), QList<int>({9, 10}));
    runner.clearStates();
    runner.list();
    // Once quit has closed the session, the next command logs in again, so both sequences are
    // reported.
    QCOMPARE(runner.states(), kLogin + kCommand);
}

CORVALA_TEST_MAIN(InetTest)
#include "tst_inet.moc"
