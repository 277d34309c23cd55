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

// The server's own log: the offset as REST, then RETR and an ABOR, and the next read logs in anew.
void InetRangesTest::theServerIsToldToStop() {
    FtpServer::Options options;
    options.logLines = true;
    FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
    server->writeFile("big.jpg", randomBytes(8 * 1024 * 1024));
    Inet inet;
    InetRunner runner(inet);
    runner.connectTo(*server);
    runner.run(FtpCommand::readRange("/big.jpg", 0, 65536));
    QCOMPARE(inet.TakeReceivedData().size(), 65536);
    runner.run(FtpCommand::readRange("/big.jpg", 65536, 1000));
    QCOMPARE(inet.TakeReceivedData().size(), 1000);
    QTRY_VERIFY(server->receivedLines().count("ABOR") == 2);
    const QStringList lines = server->receivedLines();
    const qsizetype firstRetr = lines.indexOf("RETR /big.jpg");
    QVERIFY(firstRetr >= 0);
    QCOMPARE(lines.indexOf("ABOR"), firstRetr + 1);
    QVERIFY(!lines.mid(0, firstRetr).contains(QRegularExpression("^REST ")));
    const qsizetype rest = lines.indexOf("REST 65536");
    QVERIFY(rest > firstRetr);
    QCOMPARE(lines.mid(rest + 1, 2), (QStringList{"RETR /big.jpg", "ABOR"}));
    QCOMPARE(lines.count("USER " + server->user()), 2);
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
