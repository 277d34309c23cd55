// Ranged reads: the start of a file, or a piece at an offset, with the server told to stop once
// the bytes arrived; and the facts of each file that a listing gives.
#include "FtpServer.h"
#include "InetRunner.h"
#include "Sandbox.h"
#include "platform/AppError.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

Q_DECLARE_METATYPE(FtpServer::Kind)

namespace {
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

void addServerKinds() {
    QTest::addColumn<FtpServer::Kind>("kind");
    QTest::newRow("pyftpdlib") << FtpServer::Kind::Pyftpdlib;
    QTest::newRow("vsftpd") << FtpServer::Kind::Vsftpd;
}
} // namespace

class InetRangesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsOnlyTheRangeAsked_data() { addServerKinds(); }
    void readsOnlyTheRangeAsked();
    void theServerIsToldToStop();
    void aRefusedLoginSaysWhy();
    void keptControlMeetsMisbehaviour_data();
    void keptControlMeetsMisbehaviour();
    void listingGivesEachFilesFacts_data() { addServerKinds(); }
    void listingGivesEachFilesFacts();
};

// From the start, at an offset, past the end of a short file; the session goes on after each.
void InetRangesTest::readsOnlyTheRangeAsked() {
    QFETCH(FtpServer::Kind, kind);
    FTP_SERVER_START(server, kind);
    const QByteArray big = randomBytes(6 * 1024 * 1024);
    server->writeFile("photos/big one.jpg", big);
    server->writeFile("photos/small.png", "short file");

    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    struct Case {
        const char* path;
        qint64 offset;
        qint64 length;
        QByteArray expected;
    };
    const Case cases[] = {
        {"/photos/big one.jpg", 0, 65536, big.first(65536)},
        {"photos/big one.jpg", 3000001, 5000, big.sliced(3000001, 5000)},
        {"/photos/small.png", 0, 65536, "short file"},
        {"/photos/big one.jpg", big.size() - 10, 65536, big.last(10)},
    };
    for (const Case& c : cases) {
        const QList<int> states =
            runner.run(FtpCommand::readRange(QString::fromUtf8(c.path), c.offset, c.length));
        QCOMPARE(states.last(), 12);
        QCOMPARE(inet.TakeReceivedData(), c.expected);
        QVERIFY(inet.TakeReceivedData().isEmpty()); // handed over once
    }
    runner.run(FtpCommand::readRange("/photos/missing.jpg", 0, 100));
    QCOMPARE(runner.states().last(), 11);
    QCOMPARE(inet.ResponseCode(), 550);
    QVERIFY(inet.TakeReceivedData().isEmpty());
    QCOMPARE(InetRunner::sortedLines(runner.list("photos")), (QStringList{"big one.jpg", "small.png"}));
    QVERIFY_THROWS_EXCEPTION(AppError, inet.Execute(FtpCommand::readRange("/photos/small.png", 0, 0)));
}

// The server's own log: one login kept for every read; the offset as REST; no ABOR: the data
// connection closed early is the stop, and the server sent far less than the file.
void InetRangesTest::theServerIsToldToStop() {
    FtpServer::Options options;
    options.logLines = true;
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
    const qint64 size = 32 * 1024 * 1024;
    server->writeFile("big.jpg", randomBytes(size));
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    for (int i = 0; i < 3; ++i) {
        runner.run(FtpCommand::readRange("/big.jpg", 0, 65536));
        QCOMPARE(inet.TakeReceivedData().size(), 65536);
    }
    runner.run(FtpCommand::readRange("/big.jpg", 65536, 1000));
    QCOMPARE(inet.TakeReceivedData().size(), 1000);
    QTRY_COMPARE(server->sentCounts().size(), 4);
    for (qint64 sent : server->sentCounts())
        QVERIFY2(sent < size / 2, qPrintable(QString::number(sent)));
    const QStringList lines = server->receivedLines();
    const qsizetype firstRetr = lines.indexOf("RETR /big.jpg");
    QVERIFY(firstRetr >= 0);
    QVERIFY(!lines.contains("ABOR"));
    QVERIFY(!lines.mid(0, firstRetr).contains(QRegularExpression("^REST ")));
    const qsizetype rest = lines.indexOf("REST 65536");
    QVERIFY(rest > firstRetr);
    QCOMPARE(lines.value(rest + 1), QStringLiteral("RETR /big.jpg"));
    // A session whose first command reads a range logs in once, on the control it keeps; its
    // features were asked there, so a listing on it is still MLSD.
    QCOMPARE(lines.count("USER " + server->user()), 1);
    QCOMPARE(lines.count("FEAT"), 1);
    QCOMPARE(lines.count("TYPE I"), 1);
    QCOMPARE(InetRunner::sortedLines(runner.list("/")), QStringList{"big.jpg"});
    QVERIFY(server->receivedLines().contains("MLSD /"));
    // A listing to browse asks nothing more of the directory (MLST is a walk's, one reply more).
    QVERIFY(!server->receivedLines().contains("MLST /"));
}

// That one login refused says why, as any login does.
void InetRangesTest::aRefusedLoginSaysWhy() {
    FtpServer::Options options;
    options.logLines = true;
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
    server->writeFile("a.jpg", "photo");
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    inet.setPassword(QStringLiteral("not the password"));
    runner.run(FtpCommand::readRange("/a.jpg", 0, 100));
    QVERIFY(inet.ConnectFailed());
    QCOMPARE(inet.ResponseCode(), 530);
    QVERIFY2(inet.ConnectCause().startsWith(QStringLiteral("The server refused the login: 530 ")),
             qPrintable(inet.ConnectCause()));
    QVERIFY(!server->receivedLines().contains("RETR /a.jpg"));
}

void InetRangesTest::keptControlMeetsMisbehaviour_data() {
    QTest::addColumn<QString>("hostileCase");
    QTest::addColumn<qint64>("cutAfter");
    QTest::addColumn<int>("logins");
    // The data connection goes to the host the control reached, whatever PASV names: no new login.
    QTest::newRow("EPSV refused, PASV names another host") << "pasv-elsewhere" << qint64(0) << 1;
    // A reply past the bound of lines drops the kept control: each read is made again on a login of
    // its own (the kept control's login, then libcurl's connection, per read).
    QTest::newRow("RETR's reply too long") << "long-150" << qint64(0) << 4;
    // The line drops mid-read (data and control): that read is made again on a new connection, and
    // the next one keeps a control again.
    QTest::newRow("line cut mid-read") << QString() << qint64(20000) << 3;
}

// A server that does not play along still gives each read its exact bytes, once, without a hang.
void InetRangesTest::keptControlMeetsMisbehaviour() {
    QFETCH(QString, hostileCase);
    QFETCH(qint64, cutAfter);
    QFETCH(int, logins);
    FtpServer::Options options;
    options.hostileCase = hostileCase;
    options.cutAfterBytes = cutAfter;
    options.logLines = true;
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
    const QByteArray big = randomBytes(4 * 1024 * 1024);
    server->writeFile("big.jpg", big);
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    for (qint64 offset : {qint64(0), qint64(100000)}) {
        QCOMPARE(runner.run(FtpCommand::readRange("/big.jpg", offset, 65536)).last(), 12);
        QCOMPARE(inet.TakeReceivedData(), big.sliced(offset, 65536));
    }
    const bool hostile = !hostileCase.isEmpty();
    const auto users = hostile ? server->receivedCommands().count("'USER " + server->user().toUtf8() + "'")
                               : server->receivedLines().count("USER " + server->user());
    QCOMPARE(users, logins);
}

// MLSD (pyftpdlib) and LIST (vsftpd): the size of each file, and a time that changes with it.
void InetRangesTest::listingGivesEachFilesFacts() {
    QFETCH(FtpServer::Kind, kind);
    FTP_SERVER_START(server, kind);
    const QString path = server->writeFile("a b.jpg", randomBytes(12345 * 4));
    server->writeFile("dir/x.txt", "x");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    file.close();
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    runner.list();
    QCOMPARE(inet.ListingFacts().keys(), QStringList{"a b.jpg"});
    const RemoteFacts before = inet.ListingFacts().value("a b.jpg");
    QCOMPARE(before.size, 12345 * 4);
    QVERIFY(before.known());

    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    file.close();
    runner.list();
    QCOMPARE(inet.ListingFacts().value("a b.jpg").size, 12345 * 4);
    QVERIFY(inet.ListingFacts().value("a b.jpg").modified != before.modified);
}

CORVALA_TEST_MAIN(InetRangesTest)
#include "tst_inet_ranges.moc"
