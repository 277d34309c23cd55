// Transfers that break and continue, against real servers: a line cut by the server (or, over SFTP,
// by a relay in front of it), a Cancel, the window closed in between; and every case where the kept
// part must not be trusted.
#include "FtpServer.h"
#include "LineRelay.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "TransferFixture.h"
#include "platform/Directories.h"
#include "platform/MyMsgBox.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/PartialDownload.h"
#include "remote/TrustStore.h"
#include "transfer/CutTransfers.h"

#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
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
constexpr qint64 kOverlap = FtpSession::kResumeOverlap;

QStringList parts(const QString& dir) {
    return QDir(dir).entryList({".corvala-*"}, QDir::Files | QDir::Hidden);
}

qint64 partSize(const QString& dir) {
    const QStringList found = QDir(dir).entryList({".corvala-*.part"}, QDir::Files | QDir::Hidden);
    return found.size() == 1 ? QFileInfo(dir + "/" + found[0]).size() : -1;
}

// Does `act` once, when the window's next transfer has moved `bytes` bytes.
void after(frmTransfer* w, qint64 bytes, std::function<void()> act) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(&w->Inet1(), &Inet::Progress, w, [bytes, done, act](qint64 moved, qint64) {
        if (moved >= bytes && !*done) {
            *done = true;
            act();
        }
    });
}

// Presses Cancel once, when the window's next transfer has moved `bytes` bytes.
void cancelAfter(frmTransfer* w, qint64 bytes) {
    auto* cancel = w->findChild<QPushButton*>("cmdXferCancel");
    after(w, bytes, [cancel] { cancel->click(); });
}

QStringList linesStarting(const QStringList& lines, const QString& start) {
    QStringList found;
    for (const QString& line : lines) {
        if (line.startsWith(start))
            found << line;
    }
    return found;
}

// A server that did not start: skipped where this machine cannot run it, else a failure.
#define SKIP_OR_FAIL(why)                                                                                    \
    do {                                                                                                     \
        const QByteArray why_ = (why).toUtf8();                                                              \
        if (why_.startsWith("unavailable"))                                                                  \
            QSKIP(why_.constData());                                                                         \
        QFAIL(why_.constData());                                                                             \
    } while (false)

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
            cancelAfter(w, kPhoto.size() / 2);
        download(w, "photo.jpg");

        qint64 restAt = kPhoto.size() / 2;
        if (!cut) {
            // Nothing half-written under the final name; the part beside it.
            QCOMPARE(readLocal(local + "/photo.jpg"), "the old photo");
            // The part is measured once the window, and with it the control's worker, has gone:
            // the worker may still be writing what arrived before the Cancel.
            w->close();
            QTRY_VERIFY(!w);
            restAt = partSize(local);
            QVERIFY2(restAt >= kPhoto.size() / 2 && restAt < kPhoto.size(),
                     qPrintable(parts(local).join(' ')));
            w = openTransferWindow(main, local);
            dialogs.answerApplyAll(true);
            download(w, "photo.jpg");
        }
        QCOMPARE(readLocal(local + "/photo.jpg"), kPhoto);
        QCOMPARE(parts(local), QStringList());
        const QStringList lines = server->receivedLines();
        // The download starts again a stretch before the part's end, to compare it with the part.
        QCOMPARE(linesStarting(lines, "REST "), QStringList{"REST " + QString::number(restAt - kOverlap)});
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
            cancelAfter(w, photo.size() / 2);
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
        cancelAfter(w, kPhoto.size() / 2);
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

    // A second name of a file elsewhere put under the part's name (the name is known beforehand):
    // the download never writes into it, leaves it where it is, and still arrives whole.
    void aPartThatNamesAFileElsewhereIsLeftAlone() {
        FtpServer::Options options;
        options.logLines = true;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        server->writeFile("photo.jpg", kPhoto);
        const QString local = freshDir();
        const QString elsewhere =
            m_box.writeFile(QStringLiteral("elsewhere%1/f").arg(m_dirs), "someone's file");
        const QString part = PartialDownload(local + "/photo.jpg", {}).partPath();
        QCOMPARE(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(part).constData()), 0);
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        download(w, "photo.jpg");
        QCOMPARE(readLocal(local + "/photo.jpg"), kPhoto);
        QCOMPARE(readLocal(elsewhere), "someone's file");
        QCOMPARE(parts(local), QStringList{QFileInfo(part).fileName()});
        QCOMPARE(linesStarting(server->receivedLines(), "RETR ").size(), 1);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        w->close();
    }

    // The same size and time of change do not prove the same file: a part, or the server's partial
    // upload, is continued only where the stretch before its end holds the same bytes on both sides.
    // Otherwise the file is sent whole; never one file's first half and another's second.
    void resumeNeverSplicesTwoFiles_data() {
        QTest::addColumn<bool>("sftp");
        QTest::addColumn<bool>("uploads");
        QTest::newRow("FTP download, the server's file replaced: same size, same second") << false << false;
        QTest::newRow("FTP upload, the server's partial file altered, its size kept") << false << true;
        QTest::newRow("SFTP download, the server's file replaced: same size, same second") << true << false;
        QTest::newRow("SFTP upload, the server's partial file altered, its size kept") << true << true;
    }
    void resumeNeverSplicesTwoFiles() {
        QFETCH(bool, sftp);
        QFETCH(bool, uploads);
        std::unique_ptr<FtpServer> ftp;
        std::unique_ptr<SshServer> ssh;
        std::unique_ptr<LineRelay> relay;
        std::unique_ptr<MainWindowLink> main;
        if (sftp) {
            ssh = SshServer::start();
            if (!ssh)
                SKIP_OR_FAIL(SshServer::lastError());
            // The line hangs at half, so that the Cancel comes in the middle whatever the load.
            LineRelay::Options line;
            line.stallAfterBytes = kPhoto.size() / 2;
            relay = std::make_unique<LineRelay>(ssh->port(), line);
            QVERIFY(relay->isListening());
            main = std::make_unique<SftpMainStandIn>(*ssh, relay->port());
        } else {
            FtpServer::Options options;
            options.logLines = true;
            options.throttleBytesPerSecond = uploads ? 8'000'000 : 1'000'000;
            ftp = FtpServer::start(FtpServer::Kind::Pyftpdlib, options);
            if (!ftp)
                SKIP_OR_FAIL(FtpServer::lastError());
            main = std::make_unique<MainStandIn>(*ftp);
        }
        const auto serverPath = [&](const QString& name) { return sftp ? ssh->path(name) : ftp->path(name); };
        const auto writeRemote = [&](const QString& name, const QByteArray& bytes) {
            sftp ? ssh->writeFile(name, bytes) : ftp->writeFile(name, bytes);
        };
        // What an FTP upload sends beyond the Cancel must not reach its end.
        const QByteArray& photo = uploads && !sftp ? kLargePhoto : kPhoto;
        const QString local = freshDir();
        if (uploads)
            writeLocal(local + "/photo.jpg", photo);
        else
            writeRemote("photo.jpg", photo);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(*main, local);
        cancelAfter(w, sftp ? photo.size() / 4 : photo.size() / 2);
        QByteArray expected = photo;
        if (uploads) {
            upload(w, "photo.jpg", dialogs);
            // What arrived of the upload, once the server has written it.
            if (sftp)
                QTRY_VERIFY_WITH_TIMEOUT(
                    ssh->sftpLog().contains("close \"" + serverPath("photo.jpg").toUtf8()), 20000);
            else
                QTRY_COMPARE_WITH_TIMEOUT(ftp->uploadsEnded(), 1, 20000);
            const qint64 there = QFileInfo(serverPath("photo.jpg")).size();
            QVERIFY2(there > kOverlap && there < photo.size(), qPrintable(QString::number(there)));
            // Someone else's bytes in its place, as many.
            writeRemote("photo.jpg", randomBytes(int(there), 28));
            upload(w, "photo.jpg", dialogs);
            QCOMPARE(sftp ? ssh->readFile("photo.jpg") : ftp->readFile("photo.jpg"), expected);
        } else {
            download(w, "photo.jpg");
            QVERIFY(partSize(local) > kOverlap);
            // Another photo of the same size, its time of change the same second as the first's.
            struct stat first {};
            QCOMPARE(::stat(QFile::encodeName(serverPath("photo.jpg")).constData(), &first), 0);
            expected = randomBytes(kPhoto.size(), 26);
            writeRemote("photo.jpg", expected);
            const utimbuf times{first.st_mtime, first.st_mtime};
            QCOMPARE(::utime(QFile::encodeName(serverPath("photo.jpg")).constData(), &times), 0);
            w->close();
            QTRY_VERIFY(!w);
            w = openTransferWindow(*main, local);
            download(w, "photo.jpg");
            QCOMPARE(readLocal(local + "/photo.jpg"), expected);
            QCOMPARE(parts(local), QStringList());
        }
        if (ftp) {
            // It was asked to continue, compared, and then sent whole.
            const QStringList lines = ftp->receivedLines();
            QCOMPARE(linesStarting(lines, "REST ").size(), 1);
            QCOMPARE(linesStarting(lines, "APPE "), QStringList());
            QCOMPARE(linesStarting(lines, uploads ? "STOR " : "RETR ").size(), uploads ? 2 : 3);
        }
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->close();
    }

    // A server that breaks off every third transfer with "426": each file broken off is tried again
    // after a pause (a large one from its part) and every file arrives whole, one after another and
    // on several connections, both ways; nothing is reported.
    void brokenOffTransfersAreTriedAgain_data() {
        QTest::addColumn<bool>("uploads");
        QTest::addColumn<int>("connections");
        QTest::newRow("downloads, one after another") << false << 1;
        QTest::newRow("downloads, on three connections") << false << 3;
        QTest::newRow("uploads, one after another") << true << 1;
        QTest::newRow("uploads, on three connections") << true << 3;
    }
    void brokenOffTransfersAreTriedAgain() {
        QFETCH(bool, uploads);
        QFETCH(int, connections);
        Settings::Keys::TransferConnections.write(QString::number(connections));
        FtpServer::Options options;
        options.logLines = true;
        options.cutEvery = 3;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        const QString local = freshDir();
        QMap<QString, QByteArray> photos;
        for (int i = 0; i < 6; ++i)
            photos.insert(QStringLiteral("small%1.jpg").arg(i), randomBytes(150'000 + i * 1000, 40 + i));
        photos.insert("large.jpg", kPhoto);
        for (auto photo = photos.cbegin(); photo != photos.cend(); ++photo) {
            if (uploads)
                writeLocal(local + "/" + photo.key(), photo.value());
            else
                server->writeFile(photo.key(), photo.value());
        }
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        if (uploads) {
            selectEntries(lvLoc(w), photos.keys());
            dialogs.answer(MsgAnswer::Yes);
            trigger(w, "mnuLVLocUpload");
        } else {
            selectEntries(lvRem(w), photos.keys());
            trigger(w, "mnuLVRemDownload");
        }
        for (auto photo = photos.cbegin(); photo != photos.cend(); ++photo)
            QCOMPARE(uploads ? server->readFile(photo.key()) : readLocal(local + "/" + photo.key()),
                     photo.value());
        QCOMPARE(parts(local), QStringList());
        QVERIFY2(server->transfersBrokenOff() >= 2,
                 qPrintable(QString::number(server->transfersBrokenOff())));
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->close();
    }

    // A file that breaks off at every try is given up after three more, the others still arrive,
    // and one box names the files not copied. Cancel in a pause stops at once: nothing more is
    // tried, and the next operation runs.
    void transferThatKeepsBreakingIsReportedByName_data() {
        QTest::addColumn<int>("connections");
        QTest::addColumn<bool>("cancels");
        QTest::newRow("one after another") << 1 << false;
        QTest::newRow("on two connections") << 2 << false;
        QTest::newRow("Cancel in the pause before a try") << 1 << true;
    }
    void transferThatKeepsBreakingIsReportedByName() {
        QFETCH(int, connections);
        QFETCH(bool, cancels);
        Settings::Keys::TransferConnections.write(QString::number(connections));
        FtpServer::Options options;
        options.logLines = true;
        options.cutEvery = 1;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        server->writeFile("a.jpg", randomBytes(150'000, 50));
        server->writeFile("b.jpg", randomBytes(160'000, 51));
        const QString local = freshDir();
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        const auto retrs = [&] { return linesStarting(server->receivedLines(), "RETR ").size(); };
        QTimer watch;
        if (cancels) {
            // Pressed while the step shows the pause before the first retry.
            auto* step = w->findChild<QLabel*>("lblXfer");
            QVERIFY(step);
            auto* cancel = w->findChild<QPushButton*>("cmdXferCancel");
            QObject::connect(&watch, &QTimer::timeout, w, [&, step, cancel] {
                if (step->text().contains("trying again")) {
                    watch.stop();
                    const qsizetype before = retrs();
                    cancel->click();
                    // The control is free at once, and no other try follows.
                    QVERIFY(!w->Inet1().operations().busy());
                    QCOMPARE(before, 1);
                }
            });
            watch.start(5);
        } else {
            dialogs.answer(MsgAnswer::Ok);
        }
        selectEntries(lvRem(w), {"a.jpg", "b.jpg"});
        trigger(w, "mnuLVRemDownload");
        QVERIFY(!QFile::exists(local + "/a.jpg"));
        QVERIFY(!QFile::exists(local + "/b.jpg"));
        if (cancels) {
            QCOMPARE(retrs(), 1);
            // The next operation runs.
            InetOperation operation(w->Inet1());
            QVERIFY(!operation.list("/").isEmpty());
            QCOMPARE(retrs(), 1);
            QCOMPARE(dialogs.messageTexts(), QStringList());
        } else {
            QCOMPARE(retrs(), 2 * (1 + CutTransfers::kMostRetries));
            const QStringList messages = dialogs.messageTexts();
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].contains("a.jpg - Error code") &&
                         messages[0].contains("b.jpg - Error code") && messages[0].contains("426"),
                     qPrintable(messages[0]));
        }
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->close();
    }

    // Over SFTP the part continues with a seek in the server's file; the line carries only what was
    // missing. A changed file comes whole. The line hangs before the end, so that the cut or the
    // Cancel comes in the middle of the transfer whatever the machine's load.
    void downloadOverSftpContinuesWhereItBroke_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the line is cut") << "cut";
        QTest::newRow("Cancel, a new window") << "cancel";
        QTest::newRow("Cancel, the remote file changed, a new window") << "changed";
    }
    void downloadOverSftpContinuesWhereItBroke() {
        QFETCH(QString, how);
        const bool cut = how == "cut";
        SSH_SERVER_START(server);
        server->writeFile("photo.jpg", kPhoto);
        LineRelay::Options line;
        line.stallAfterBytes = cut ? kPhoto.size() * 3 / 4 : kPhoto.size() / 2;
        LineRelay relay(server->port(), line);
        QVERIFY(relay.isListening());
        const QString local = freshDir();
        SftpMainStandIn main(*server, relay.port());
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        qint64 before = 0;
        if (cut)
            after(w, kPhoto.size() / 2, [&] {
                relay.cut();
                before = relay.carried();
            });
        else
            cancelAfter(w, kPhoto.size() / 4);
        download(w, "photo.jpg");
        QCOMPARE(relay.cuts(), 1);

        QByteArray expected = kPhoto;
        // What must cross the line again: after the cut, at most the half that was not yet written.
        qint64 missing = cut ? kPhoto.size() / 2 : kPhoto.size();
        if (!cut) {
            QVERIFY(!QFile::exists(local + "/photo.jpg"));
            const qint64 part = partSize(local);
            QVERIFY2(part >= kPhoto.size() / 4 && part < kPhoto.size(), qPrintable(parts(local).join(' ')));
            if (how == "changed") {
                // The same size, other bytes, written later.
                expected = randomBytes(kPhoto.size(), 26);
                server->writeFile("photo.jpg", expected);
                setModified(server->path("photo.jpg"), -3600);
            } else {
                missing -= part;
            }
            w->close();
            QTRY_VERIFY(!w);
            before = relay.carried();
            w = openTransferWindow(main, local);
            download(w, "photo.jpg");
        }
        QCOMPARE(readLocal(local + "/photo.jpg"), expected);
        QCOMPARE(parts(local), QStringList());
        // Beyond the missing bytes only a login, a listing and SSH's own framing.
        const qint64 carried = relay.carried() - before;
        QVERIFY2(carried < missing + kPhoto.size() / 8 && (cut || carried >= missing),
                 qPrintable(QStringLiteral("%1 bytes carried for %2 missing").arg(carried).arg(missing)));
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        w->close();
    }

    // The line broke while the window's session was idle, unnoticed until the next command sends:
    // over SFTP, as over FTP, that command gets one fresh connection and nothing is reported.
    void lineFoundBrokenIsTriedOnceMoreOverSftp_data() {
        QTest::addColumn<bool>("uploads");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }
    void lineFoundBrokenIsTriedOnceMoreOverSftp() {
        QFETCH(bool, uploads);
        SSH_SERVER_START(server);
        const QString local = freshDir();
        if (uploads)
            writeLocal(local + "/photo.jpg", kPhoto);
        else
            server->writeFile("photo.jpg", kPhoto);
        LineRelay relay(server->port(), {});
        QVERIFY(relay.isListening());
        SftpMainStandIn main(*server, relay.port());
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        relay.cutWhenTheClientSends();
        if (uploads)
            upload(w, "photo.jpg", dialogs);
        else
            download(w, "photo.jpg");
        QCOMPARE(relay.cuts(), 1);
        QCOMPARE(uploads ? server->readFile("photo.jpg") : readLocal(local + "/photo.jpg"), kPhoto);
        QCOMPARE(server->log().count("Accepted password for"), 2);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->close();
    }

    // The line breaks mid-download and the server shows another host key when the window's session
    // connects again: the warning a connect shows, and nothing is trusted or fetched from it.
    void changedHostKeyOnReconnectWarnsAsAConnectDoes() {
        SSH_SERVER_START(server);
        server->writeFile("photo.jpg", kPhoto);
        LineRelay::Options line;
        line.stallAfterBytes = kPhoto.size() * 3 / 4;
        LineRelay relay(server->port(), line);
        QVERIFY(relay.isListening());
        const QString local = freshDir();
        SftpMainStandIn main(*server, relay.port());
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        const QString trusted = server->hostKeyFingerprint();
        QVERIFY2(server->replaceHostKey(), qPrintable(SshServer::lastError()));
        after(w, kPhoto.size() / 2, [&] { relay.cut(); });
        dialogs.answerIdentity(IdentityAnswer::Cancel);
        dialogs.answer(MsgAnswer::Ok); // the download could not connect
        download(w, "photo.jpg");
        QCOMPARE(relay.cuts(), 1);
        QCOMPARE(dialogs.count(Prompt::Kind::Identity), 1);
        const Prompt& warning = dialogs.prompts().first();
        QCOMPARE(warning.kind, Prompt::Kind::Identity);
        QVERIFY(warning.identityChanged);
        QCOMPARE(warning.title, QStringLiteral("Host key changed"));
        QVERIFY(warning.text.contains(server->hostKeyFingerprint()));
        QVERIFY(warning.text.contains(trusted));
        const QStringList messages = dialogs.messageTexts();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("Unable to connect")),
                 qPrintable(messages.first()));
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        // No password to the new key, nothing of its file kept as the photo, its key not stored.
        QCOMPARE(server->log().count("Accepted password for"), 1);
        QVERIFY(!QFile::exists(local + "/photo.jpg"));
        const auto stored = TrustStore::hostKeys().find(server->host(), relay.port());
        QVERIFY(stored && stored->fingerprint == trusted);
        w->close();
    }

    // A cut upload over SFTP continues from the end of the server's part, which may hold more than
    // libcurl counted as sent (writes whose acknowledgement the cut lost).
    void uploadOverSftpContinuesWhereItBroke() {
        SSH_SERVER_START(server);
        server->makeDir("up");
        LineRelay::Options line;
        line.stallAfterBytes = kPhoto.size() * 3 / 4;
        LineRelay relay(server->port(), line);
        QVERIFY(relay.isListening());
        const QString local = freshDir();
        writeLocal(local + "/photo.jpg", kPhoto);
        SftpMainStandIn main(*server, relay.port());
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        selectEntries(lvRem(w), {"up/"});
        Q_EMIT lvRem(w)->itemDoubleClicked(lvRem(w)->currentItem(), 0);
        qint64 before = 0;
        after(w, kPhoto.size() / 2, [&] {
            relay.cut();
            before = relay.carried();
        });
        upload(w, "photo.jpg", dialogs);
        QCOMPARE(relay.cuts(), 1);
        QCOMPARE(server->readFile("up/photo.jpg"), kPhoto);
        // The server held nearly three quarters when the line broke: only the rest went again.
        QVERIFY2(relay.carried() - before < kPhoto.size() / 2,
                 qPrintable(QString::number(relay.carried() - before)));
        // Done: a later upload of the file sends it whole.
        before = relay.carried();
        upload(w, "photo.jpg", dialogs);
        QVERIFY(relay.carried() - before >= kPhoto.size());
        QCOMPARE(server->readFile("up/photo.jpg"), kPhoto);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->close();
    }
};

CORVALA_TEST_MAIN(ResumeTransferTest)
#include "tst_resumetransfer.moc"
