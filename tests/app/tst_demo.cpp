// The demo of `./run.sh --demo` over each protocol: the real demo server (scripts/demo_server.py),
// the profile "Demo server" saved for the address the demo script gives it, and the main window
// connecting with that profile as a newcomer does.
#include "MainListNames.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/mainwindow/SecurityIndicator.h"
#include "app/mainwindow/frmMain.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "profiles/DemoProfile.h"
#include "profiles/ProfileStore.h"
#include "remote/TrustStore.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// The demo server on a free port, as scripts/demo.sh starts it; stopped on destruction.
class DemoServer {
public:
    explicit DemoServer(const QString& protocol) : m_protocol(protocol) {
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.err")));
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(CORVALA_DEMO_SERVER_SCRIPT), QStringLiteral("--protocol"), protocol,
                         QStringLiteral("--root"), m_dir.filePath(QStringLiteral("files")),
                         QStringLiteral("--state"), m_dir.filePath(QStringLiteral("state"))});
        QDeadlineTimer deadline(30'000);
        while (m_port == 0 && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("FINGERPRINT "))
                    m_fingerprint = QString::fromLatin1(line.mid(12));
                else if (line.startsWith("PORT "))
                    m_port = line.mid(5).toInt();
            }
        }
    }
    ~DemoServer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool running() const { return m_port > 0; }
    // The address scripts/demo.sh saves: a bare one for plain FTP, else with the protocol's scheme
    // and loopback written short, to fit the profile's 20 characters.
    QString address() const {
        return m_protocol == QLatin1String("ftp") ? QStringLiteral("127.0.0.1:%1").arg(m_port)
                                                  : m_protocol + QStringLiteral("://127.1:%1").arg(m_port);
    }
    QString fingerprint() const { return m_fingerprint; }
    // What the server logged: pyftpdlib's lines, or the SFTP server's login attempts.
    QByteArray log() const {
        QFile file(m_dir.filePath(QStringLiteral("server.err")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_protocol;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_fingerprint;
};

Profile demoProfile() {
    for (const Profile& profile : ProfileStore::load()) {
        if (profile.name == DemoProfile::Name)
            return profile;
    }
    return {};
}

void connectWith(frmMain& w, const Profile& profile) {
    QString host = profile.server, login = profile.login, pass = profile.password, dir = profile.initDir,
            no = QStringLiteral("no");
    w.DoHeaderGrab(host, login, pass, dir, no);
}

} // namespace

class DemoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gTempDir = TempDirectory::settle(); }
    void init() {
        QFile::remove(Settings::filePath());
        QFile::remove(TrustStore::certificates().filePath());
        QFile::remove(TrustStore::hostKeys().filePath());
        Settings::Keys::TempDir.write(gTempDir);
    }

    void browsesTheDemo_data() {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("padlock"); // how the padlock's tool tip begins
        QTest::newRow("ftp") << "ftp"
                             << "Not encrypted: the password was sent in clear";
        QTest::newRow("ftpes") << "ftpes"
                               << "FTP over TLS 1.";
        QTest::newRow("ftps") << "ftps"
                              << "FTP over TLS 1.";
        QTest::newRow("sftp") << "sftp"
                              << "SFTP";
    }
    // The newcomer's path: the demo's profile connects and shows the sample tree. Over a secure
    // protocol the server's identity is asked about once, with the fingerprint the demo printed.
    void browsesTheDemo() {
        QFETCH(QString, protocol);
        QFETCH(QString, padlock);
        DemoServer server(protocol);
        QVERIFY(server.running());
        DemoProfile::save(server.address());
        const Profile profile = demoProfile();
        QCOMPARE(profile.server, server.address());
        const bool secure = protocol != QLatin1String("ftp");

        ScriptedDialogs dialogs;
        if (secure)
            dialogs.answerIdentity(IdentityAnswer::Trust);
        frmMain w;
        w.show();
        connectWith(w, profile);
        QCOMPARE(listedSorted(w), QStringList({"index.html", "items/", "photos/", "readme.txt"}));
        QVERIFY2(w.imgLock->toolTip().startsWith(padlock), qPrintable(w.imgLock->toolTip()));
        QCOMPARE(dialogs.count(Prompt::Kind::Identity), secure ? 1 : 0);
        if (secure)
            QVERIFY2(dialogs.prompts().first().text.contains(server.fingerprint()),
                     qPrintable(dialogs.prompts().first().text));

        // Once trusted, the next connect asks nothing.
        w.toolbarButton(QStringLiteral("disc"))->trigger();
        QTRY_VERIFY(w.imgLock->isHidden());
        connectWith(w, profile);
        QCOMPARE(listedSorted(w), QStringList({"index.html", "items/", "photos/", "readme.txt"}));
        QCOMPARE(dialogs.count(Prompt::Kind::Identity), secure ? 1 : 0);
        QCOMPARE(dialogs.pendingAnswers(), 0);
    }

    void cancelAtTheQuestionSendsNoPassword_data() {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("ftpes") << "ftpes";
        QTest::newRow("ftps") << "ftps";
        QTest::newRow("sftp") << "sftp";
    }
    void cancelAtTheQuestionSendsNoPassword() {
        QFETCH(QString, protocol);
        DemoServer server(protocol);
        QVERIFY(server.running());
        DemoProfile::save(server.address());
        ScriptedDialogs dialogs;
        dialogs.answerIdentity(IdentityAnswer::Cancel);
        dialogs.answer(MsgAnswer::Ok); // "Unable to connect", with the cause on a line of its own
        frmMain w;
        w.show();
        connectWith(w, demoProfile());
        QCOMPARE(w.lblStat->text(), QStringLiteral("Not Connected"));
        QCOMPARE(dialogs.count(Prompt::Kind::Identity), 1);
        QCOMPARE(dialogs.messageTexts().size(), 1);
        QVERIFY2(dialogs.messageTexts().first().contains(QStringLiteral("not trusted")),
                 qPrintable(dialogs.messageTexts().first()));
        const QByteArray log = server.log();
        QVERIFY2(!log.contains("logged in") && !log.contains("password attempt"), log.constData());
        QVERIFY(!QFile::exists(TrustStore::certificates().filePath()));
        QVERIFY(!QFile::exists(TrustStore::hostKeys().filePath()));
    }
};

CORVALA_TEST_MAIN(DemoTest)
#include "tst_demo.moc"
