// Transfers that break and continue, against real servers: a line cut by the server, a Cancel, the
// window closed in between; and every case where the kept part must not be trusted.
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "TransferFixture.h"
#include "platform/Directories.h"
#include "platform/MyMsgBox.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/TrustStore.h"

#include <QDir>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

Q_DECLARE_METATYPE(FtpServer::Kind)

namespace {
using Tls = FtpServer::Options::Tls;

QByteArray randomBytes(int size, quint32 seed) {
    QByteArray bytes(size + 3, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    bytes.truncate(size);
    return bytes;
}
// Large enough to keep a part (a megabyte at least), not a round number of blocks.
const QByteArray kPhoto = randomBytes(2 * 1024 * 1024 + 12345, 25);
// An upload cancelled halfway leaves a partial file on the server only when the rest is more than
// the loopback's socket buffers hold: what was on its way still arrives.
const QByteArray kLargePhoto = randomBytes(24 * 1024 * 1024 + 777, 27);

QStringList parts(const QString& dir) {
    return QDir(dir).entryList({".corvala-*"}, QDir::Files | QDir::Hidden);
}

qint64 partSize(const QString& dir) {
    const QStringList found = QDir(dir).entryList({".corvala-*.part"}, QDir::Files | QDir::Hidden);
    return found.size() == 1 ? QFileInfo(dir + "/" + found[0]).size() : -1;
}

// Presses Cancel once, when the window's next transfer has moved half of `size` bytes.
void cancelAtHalf(frmTransfer* w, qint64 size) {
    auto* cancel = w->findChild<QPushButton*>("cmdXferCancel");
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(&w->Inet1(), &Inet::Progress, cancel, [cancel, size, pressed](qint64 done, qint64) {
        if (done >= size / 2 && !*pressed) {
            *pressed = true;
            cancel->click();
        }
    });
}

QStringList linesStarting(const QStringList& lines, const QString& start) {
    QStringList found;
    for (const QString& line : lines) {
        if (line.startsWith(start))
            found << line;
    }
    return found;
}

void setModified(const QString& path, qint64 secondsAgo) {
    const time_t when = time(nullptr) - secondsAgo;
    const utimbuf times{when, when};
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}
} // namespace

class ResumeTransferTest : public QObject {
    Q_OBJECT
    Sandbox m_box;
    int m_dirs = 0;

    QString freshDir() { return m_box.makeDir(QStringLiteral("local%1").arg(++m_dirs)); }

    // The main window connected (and, over TLS, its user trusted the server).
    void connectMain(MainStandIn& main, const FtpServer& server, Tls tls, ScriptedDialogs& dialogs) {
        if (tls == Tls::None)
            return;
        main.inet.setRemoteHost("ftpes://" + server.address());
        dialogs.answerIdentity(IdentityAnswer::Trust);
        InetOperation operation(main.inet);
        operation.run(FtpCommand::list());
    }

    void download(frmTransfer* w, const QString& name) {
        selectEntries(lvRem(w), {name});
        trigger(w, "mnuLVRemDownload");
    }

    void upload(frmTransfer* w, const QString& name, ScriptedDialogs& dialogs) {
        selectEntries(lvLoc(w), {name});
        dialogs.answer(MsgAnswer::Yes);
        trigger(w, "mnuLVLocUpload");
    }

private Q_SLOTS:
    void init() {
        QFile::remove(Settings::filePath());
        QFile::remove(TrustStore::certificates().filePath());
        QFile::remove(Directories::dataFile("partial-uploads"));
    }

    // A cut line continues within the same download (one more attempt); a Cancel, and the window
    // closed after it, leave the part for the next download of the file.
    void downloadContinuesWhereItBroke_data() {
        QTest::addColumn<FtpServer::Kind>("kind");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<Tls>("tls");
        QTest::newRow("pyftpdlib, the server cuts the line")
            << FtpServer::Kind::Pyftpdlib << true << Tls::None;
        QTest::newRow("vsftpd, Cancel, a new window") << FtpServer::Kind::Vsftpd << false << Tls::None;
        QTest::newRow("vsftpd over TLS, Cancel, a new window")
            << FtpServer::Kind::Vsftpd << false << Tls::Explicit;
    }
    void downloadContinuesWhereItBroke() {
        QFETCH(FtpServer::Kind, kind);
        QFETCH(bool, cut);
        QFETCH(Tls, tls);
        FtpServer::Options options;
        options.logLines = true;
        options.tls = tls;
        if (cut)
            options.cutAfterBytes = kPhoto.size() / 2;
        else
            options.throttleBytesPerSecond = 1'000'000;
        FTP_SERVER_START(server, kind, options);
        server->writeFile("photo.jpg", kPhoto);
        const QString local = freshDir();
        writeLocal(local + "/photo.jpg", "the old photo");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        connectMain(main, *server, tls, dialogs);
        auto w = openTransferWindow(main, local);
        dialogs.answerApplyAll(true);
        if (!cut)
            cancelAtHalf(w, kPhoto.size());
        download(w, "photo.jpg");

        qint64 restAt = kPhoto.size() / 2;
        if (!cut) {
            // Nothing half-written under the final name; the part beside it.
            QCOMPARE(readLocal(local + "/photo.jpg"), "the old photo");
            restAt = partSize(local);
            QVERIFY2(restAt >= kPhoto.size() / 2 && restAt < kPhoto.size(),
                     qPrintable(parts(local).join(' ')));
            w->close();
            QTRY_VERIFY(!w);
            w = openTransferWindow(main, local);
            dialogs.answerApplyAll(true);
            download(w, "photo.jpg");
        }
        QCOMPARE(readLocal(local + "/photo.jpg"), kPhoto);
        QCOMPARE(parts(local), QStringList());
        const QStringList lines = server->receivedLines();
        QCOMPARE(linesStarting(lines, "REST "), QStringList{"REST " + QString::number(restAt)});
        QCOMPARE(linesStarting(lines, "RETR ").size(), 2);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->close();
    }

    // The server keeps what arrived of a broken upload: the next one asks its size and appends.
    void uploadContinuesWhereItBroke_data() {
        QTest::addColumn<FtpServer::Kind>("kind");
        QTest::addColumn<bool>("cut");
        QTest::newRow("pyftpdlib, the server cuts the line") << FtpServer::Kind::Pyftpdlib << true;
        QTest::newRow("vsftpd, Cancel, then again") << FtpServer::Kind::Vsftpd << false;
    }
    void uploadContinuesWhereItBroke() {
        QFETCH(FtpServer::Kind, kind);
        QFETCH(bool, cut);
        FtpServer::Options options;
        options.logLines = true;
        if (cut)
            options.cutAfterBytes = kPhoto.size() / 2;
        else
            options.throttleBytesPerSecond = 8'000'000;
        const QByteArray& photo = cut ? kPhoto : kLargePhoto;
        FTP_SERVER_START(server, kind, options);
        server->makeDir("up");
        const QString local = freshDir();
        writeLocal(local + "/photo.jpg", photo);
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        selectEntries(lvRem(w), {"up/"});
        Q_EMIT lvRem(w)->itemDoubleClicked(lvRem(w)->currentItem(), 0);
        if (!cut)
            cancelAtHalf(w, photo.size());
        upload(w, "photo.jpg", dialogs);
        if (!cut) {
            QTRY_COMPARE_WITH_TIMEOUT(server->uploadsEnded(), 1, 20000);
            const qint64 there = QFileInfo(server->path("up/photo.jpg")).size();
            QVERIFY2(there > 0 && there < photo.size(), qPrintable(QString::number(there)));
            upload(w, "photo.jpg", dialogs);
        }
        QCOMPARE(server->readFile("up/photo.jpg"), photo);
        const QStringList lines = server->receivedLines();
        QCOMPARE(linesStarting(lines, "STOR ").size(), 1);
        QCOMPARE(linesStarting(lines, "APPE "), QStringList{"APPE /up/photo.jpg"});
        QVERIFY(!linesStarting(lines, "SIZE /up/photo.jpg").isEmpty());
        // Done: a later upload of the file sends it whole.
        upload(w, "photo.jpg", dialogs);
        QCOMPARE(linesStarting(server->receivedLines(), "STOR ").size(), 2);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->close();
    }

    // A part continues only what it is a part of; anything else starts over and still ends whole.
    void startsOverWhenThePartCannotBeTrusted_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("the remote file changed") << "remote changed";
        QTest::newRow("the server refuses REST") << "rest refused";
        QTest::newRow("the part is older than a week") << "part old";
        QTest::newRow("the server's partial upload is larger than what was sent") << "upload larger";
    }
    void startsOverWhenThePartCannotBeTrusted() {
        QFETCH(QString, change);
        FtpServer::Options options;
        options.logLines = true;
        options.throttleBytesPerSecond = 1'000'000;
        options.refuseRest = change == "rest refused";
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        server->writeFile("photo.jpg", kPhoto);
        const QString local = freshDir();
        const bool uploads = change == "upload larger";
        if (uploads)
            writeLocal(local + "/mine.jpg", kPhoto);
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        cancelAtHalf(w, kPhoto.size());
        QByteArray expected = kPhoto;
        if (uploads) {
            upload(w, "mine.jpg", dialogs);
            QTRY_COMPARE_WITH_TIMEOUT(server->uploadsEnded(), 1, 20000);
            // Someone else's bytes now follow what arrived of ours.
            QFile there(server->path("mine.jpg"));
            QVERIFY(there.open(QIODevice::Append));
            there.write(QByteArray(kPhoto.size(), 'x'));
            there.close();
            upload(w, "mine.jpg", dialogs);
            QCOMPARE(server->readFile("mine.jpg"), kPhoto);
        } else {
            download(w, "photo.jpg");
            QVERIFY(partSize(local) > 0);
            if (change == "remote changed") {
                // The same size, other bytes, written later.
                expected = randomBytes(kPhoto.size(), 26);
                server->writeFile("photo.jpg", expected);
                setModified(server->path("photo.jpg"), -3600);
            } else if (change == "part old") {
                for (const QString& name : parts(local))
                    setModified(local + "/" + name, 8 * 24 * 3600);
            }
            w->close();
            QTRY_VERIFY(!w);
            w = openTransferWindow(main, local);
            download(w, "photo.jpg");
            QCOMPARE(readLocal(local + "/photo.jpg"), expected);
            QCOMPARE(parts(local), QStringList());
        }
        const QStringList lines = server->receivedLines();
        QCOMPARE(linesStarting(lines, "APPE "), QStringList());
        // Only a refusing server was asked to continue; every other start is from the first byte.
        QCOMPARE(linesStarting(lines, "REST ").size(), change == "rest refused" ? 1 : 0);
        QCOMPARE(linesStarting(lines, uploads ? "STOR " : "RETR ").size(), 2);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->close();
    }
};

CORVALA_TEST_MAIN(ResumeTransferTest)
#include "tst_resumetransfer.moc"
