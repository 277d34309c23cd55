// Transfers of several files on several connections at once, against real servers: the files that
// arrive, the order they are handed out in, the progress shown, and Cancel with every connection
// moving.
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "TransferFixture.h"
#include "platform/MyMsgBox.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "transfer/TransferConnections.h"
#include "transfer/TransferOperations.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(FtpServer::Kind)

namespace {
void setConnections(int count) {
    Settings::Keys::TransferConnections.write(QString::number(count));
}

// Files that the staging of a download leaves behind, if any.
QStringList stagedLeftovers(const QString& dir) {
    return QDir(dir).entryList({".corvala-*"}, QDir::Files | QDir::Hidden);
}
} // namespace

class ParallelTransferTest : public QObject {
    Q_OBJECT
    Sandbox m_box;
    int m_dirs = 0;

    QString freshDir() { return m_box.makeDir(QStringLiteral("local%1").arg(++m_dirs)); }

private Q_SLOTS:
    void init() { QFile::remove(Settings::filePath()); }

    void sameFilesOnOneAndFourConnections_data() {
        QTest::addColumn<FtpServer::Kind>("kind");
        QTest::addColumn<bool>("upload");
        QTest::newRow("pyftpdlib upload") << FtpServer::Kind::Pyftpdlib << true;
        QTest::newRow("pyftpdlib download") << FtpServer::Kind::Pyftpdlib << false;
        QTest::newRow("vsftpd upload") << FtpServer::Kind::Vsftpd << true;
        QTest::newRow("vsftpd download") << FtpServer::Kind::Vsftpd << false;
    }
    void sameFilesOnOneAndFourConnections() {
        QFETCH(FtpServer::Kind, kind);
        QFETCH(bool, upload);
        FtpServer::Options options;
        options.logLines = true;
        FTP_SERVER_START(server, kind, options);
        const QMap<QString, QByteArray> files = sampleFiles();
        const QString source = freshDir();
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            if (upload)
                writeLocal(source + "/" + file.key(), file.value());
            else
                server->writeFile("src/" + file.key(), file.value());
        }
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        for (const int connections : {1, 4}) {
            setConnections(connections);
            const QString target = QStringLiteral("n%1").arg(connections);
            const QString local = upload ? source : freshDir();
            server->makeDir(target);
            auto w = openTransferWindow(main, local);
            auto* bytesLine = w->findChild<QLabel*>("lblXferBytes");
            if (upload) {
                selectEntries(lvRem(w), {target + "/"});
                Q_EMIT lvRem(w)->itemDoubleClicked(lvRem(w)->currentItem(), 0);
                selectEntries(lvLoc(w), files.keys());
                dialogs.answer(MsgAnswer::Yes);
                trigger(w, "mnuLVLocUpload");
                for (auto file = files.cbegin(); file != files.cend(); ++file)
                    QCOMPARE(server->readFile(target + "/" + file.key()), file.value());
                QStringList listed = entryNames(lvRem(w));
                listed.sort();
                QCOMPARE(listed, files.keys());
            } else {
                selectEntries(lvRem(w), {"src/"});
                Q_EMIT lvRem(w)->itemDoubleClicked(lvRem(w)->currentItem(), 0);
                selectEntries(lvRem(w), files.keys());
                trigger(w, "mnuLVRemDownload");
                for (auto file = files.cbegin(); file != files.cend(); ++file)
                    QCOMPARE(readLocal(local + "/" + file.key()), file.value());
                QCOMPARE(stagedLeftovers(local), QStringList());
            }
            QVERIFY(!w->findChild<QWidget*>("picXfer")->isVisible());
            if (connections == 4) {
                // The whole transfer was shown, not one file of it.
                QTRY_VERIFY2(bytesLine->text().endsWith("12 of 12 files done"),
                             qPrintable(bytesLine->text()));
                if (upload)
                    QVERIFY2(bytesLine->text().startsWith("1211 KB of 1211 KB"),
                             qPrintable(bytesLine->text()));
            }
            w->close();
        }
        if (kind != FtpServer::Kind::Pyftpdlib)
            return;
        // Four sessions logged in for the second transfer. An upload hands out its largest files
        // first: whenever a session logged in, each session stores its files largest first. (Which
        // session stores what depends on how fast each logged in.)
        const QStringList lines = server->receivedLines();
        QVERIFY2(lines.count("USER " + server->user()) >= 5, qPrintable(lines.join(" | ")));
        if (upload) {
            int stored = 0;
            for (const QStringList& session : server->receivedLinesBySession()) {
                QStringList stores;
                for (const QString& line : session) {
                    if (line.startsWith("STOR /n4/"))
                        stores << line.mid(9);
                }
                stored += int(stores.size());
                for (qsizetype i = 1; i < stores.size(); ++i)
                    QVERIFY2(files[stores[i - 1]].size() >= files[stores[i]].size(),
                             qPrintable(stores.join(" | ")));
            }
            QCOMPARE(stored, 12);
        }
    }

    // A server that takes fewer sessions refuses the copies' logins ("421"): they drop out and the
    // others move their files, with no message.
    void copiesTheServerRefusesDropOut() {
        FtpServer::Options options;
        options.maxSessions = 2;
        options.logLines = true;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        setConnections(4);
        const QMap<QString, QByteArray> files = sampleFiles();
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            server->writeFile(file.key(), file.value());
        const QString local = freshDir();
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        selectEntries(lvRem(w), files.keys());
        trigger(w, "mnuLVRemDownload");
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readLocal(local + "/" + file.key()), file.value());
        QCOMPARE(dialogs.prompts().size(), 0);
        // The window's session and one copy logged in; the other two copies never got to.
        QCOMPARE(server->receivedLines().count("USER " + server->user()), 2);
        w->close();
    }

    void cancelWithFourMoving() {
        FtpServer::Options options;
        options.throttleBytesPerSecond = 100'000;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        setConnections(4);
        // Throttled, each file takes seconds: Cancel finds all four moving.
        const QStringList names = {"1.bin", "2.bin", "3.bin", "4.bin", "5.bin", "6.bin"};
        for (const QString& name : names)
            server->writeFile(name, QByteArray(600'000, name[0].toLatin1()));
        const QString local = freshDir();
        // Two of them exist here already and must stay as they are.
        writeLocal(local + "/1.bin", "old one");
        writeLocal(local + "/4.bin", "old four");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        TransferConnections& connections = w->operations().connections();
        QSet<QObject*> requesting;
        bool pressed = false;
        const auto requested = [&](QObject* control) {
            requesting.insert(control);
            if (requesting.size() == 4 && !pressed) {
                pressed = true;
                w->findChild<QPushButton*>("cmdXferCancel")->click();
            }
        };
        QObject::connect(&w->Inet1(), &Inet::StateChanged, w, [&](int state) {
            if (state == 7)
                requested(&w->Inet1());
        });
        QObject::connect(&connections, &TransferConnections::copyStateChanged, w, [&](Inet* copy, int state) {
            if (state == 7)
                requested(copy);
        });
        selectEntries(lvRem(w), names);
        dialogs.answerApplyAll(true, true); // overwrite, for every file
        trigger(w, "mnuLVRemDownload");
        QVERIFY(pressed);
        QVERIFY(!w->Inet1().StillExecuting());
        for (QObject* control : std::as_const(requesting))
            QVERIFY(!static_cast<Inet*>(control)->StillExecuting());
        // Nothing half-written under a final name; the old files as they were; no staged part left.
        QCOMPARE(readLocal(local + "/1.bin"), "old one");
        QCOMPARE(readLocal(local + "/4.bin"), "old four");
        for (const char* name : {"2.bin", "3.bin", "5.bin", "6.bin"})
            QVERIFY2(!QFile::exists(local + "/" + name), name);
        QTRY_COMPARE(stagedLeftovers(local), QStringList());
        QVERIFY(!w->findChild<QWidget*>("picXfer")->isVisible());
        w->close();
    }
};

CORVALA_TEST_MAIN(ParallelTransferTest)
#include "tst_paralleltransfer.moc"
