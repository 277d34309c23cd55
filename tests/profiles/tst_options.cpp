/*
 * Drives the Options dialog through its own widgets and checks what it shows and what it writes to
 * the settings file. initTestCase runs once: it sets CORVALA_NO_KEYRING and settles the temporary
 * directory. init then deletes the settings file before every test, so each test starts from
 * defaults. ScriptedDialogs records every message box the dialog raises, so tests compare texts,
 * icons and buttons instead of blocking on them. Edits go through simulated keys and clicks so the
 * dialog's per-change and click handlers run, and results are read back through Settings keys or
 * the raw file.
 */
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/mainwindow/frmMain.h"
#include "platform/SecretProtection.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "profiles/PasswordBox.h"
#include "profiles/frmOptions.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {
// A real left click, so the button's clicked handler runs as it would for a user.
void click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Focus and select-all first, so the typed keys replace the whole text. Each key is a separate
// change, so "90" passes through "9" and then "90". Only the second value is over the 60-second
// limit, which is why the long-timeout warning appears once.
void retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Raw bytes of the settings file, or an empty array when it cannot be opened. Used to prove a
// plaintext password never reaches disk.
QByteArray settingsFile() {
    QFile file(Settings::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads with a sentinel default so that an absent key can be told from one stored as an empty
// string. An empty stored value still counts as stored.
bool stored(const Settings::Key& key) {
    return Settings::read(key.section, key.name, QStringLiteral("<missing>")) != QLatin1String("<missing>");
}

// Expected message texts, compared verbatim against what ScriptedDialogs captured.
const QString kNotNumericTimeout = QStringLiteral("Timeout value must be numeric");
const QString kNotNumericPort = QStringLiteral("Remote Port must be numeric");
const QString kLongTimeout =
    QStringLiteral("Timeout values of over 60 seconds are allowed, but not recommended.");
} // namespace

class TestOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests; the environment variable must be set before any dialog touches
    // secret protection.
    void initTestCase() {
        qputenv("CORVALA_NO_KEYRING", "1");
        TempDirectory::settle();
    }
    // Runs before each test, so no test sees values written by another.
    void init() { QFile::remove(Settings::filePath()); }

    void freshInstallationShowsDefaults() {
        ScriptedDialogs dialogs;
        frmOptions w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Options"));
        // txtPass is a PasswordBox; the cast lets all four boxes share one QLineEdit* initializer
        // list.
        for (QLineEdit* box : {w.txtDefFTPSer, w.txtLogID, static_cast<QLineEdit*>(w.txtPass), w.txtInitDir})
            QVERIFY(box->text().isEmpty());
        QCOMPARE(w.txtTimeout->text(), QStringLiteral("10"));
        QCOMPARE(w.txtRemPort->text(), QStringLiteral("21"));
        QCOMPARE(w.Frame1->title(), QStringLiteral("Default Server to Connect To"));
        QCOMPARE(w.Label5->text(), QStringLiteral("Properties below apply to all servers: "));
        QCOMPARE(w.txtTimeout->toolTip(),
                 QStringLiteral("Sets the time in seconds how long to wait for a remote server to respond."));
        QCOMPARE(w.txtRemPort->toolTip(), QStringLiteral("Please do not change unless you are sure."));
        // OK, Cancel, Apply from the left.
        QVERIFY(w.cmdOK->x() < w.cmdCancel->x() && w.cmdCancel->x() < w.cmdApply->x());
        // Centred on the primary screen within one pixel, which allows for integer division.
        // Example: screen 1920 wide, window 401 gives x = 1519 / 2 = 759.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(std::abs(w.x() - (screen.width() - w.width()) / 2) <= 1);
        QVERIFY(std::abs(w.y() - (screen.height() - w.height()) / 2) <= 1);
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void longTimeoutWarnsOnceAndOkStoresIt() {
        ScriptedDialogs dialogs;
        dialogs.acceptAllMessages();
        // Heap-allocated with WA_DeleteOnClose so that OK's close deletes the form; the QPointer
        // turns null on deletion, which the final QTRY_VERIFY waits for.
        QPointer<frmOptions> w = new frmOptions;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        retype(w->txtTimeout, QStringLiteral("90"));
        // The warning came once while typing and is not repeated by OK, yet the value 90 is kept
        // and stored.
        QCOMPARE(dialogs.messageTexts(), QStringList{kLongTimeout});
        QCOMPARE(w->txtTimeout->text(), QStringLiteral("90"));
        click(w->cmdOK);
        QCOMPARE(dialogs.messageTexts(), QStringList{kLongTimeout});
        QCOMPARE(Settings::Keys::DefTimeOut.read(), QStringLiteral("90"));
        // OK writes the port too even though it was never edited, so the default 21 lands in the
        // settings.
        QCOMPARE(Settings::Keys::DefRemPort.read(), QStringLiteral("21"));
        QTRY_VERIFY(w.isNull());
    }

    // Apply writes server, login and initial directory but leaves timeout and port unwritten and
    // keeps the dialog open. The Cancel that follows closes it without writing them either.
    void applyStoresTheServerButNotTimeoutOrPort() {
        ScriptedDialogs dialogs;
        frmOptions w;
        w.show();
        QTest::keyClicks(w.txtDefFTPSer, QStringLiteral("ftp.example.com"));
        QTest::keyClicks(w.txtLogID, QStringLiteral("me"));
        QTest::keyClicks(w.txtInitDir, QStringLiteral("/pub"));
        retype(w.txtTimeout, QStringLiteral("30"));
        retype(w.txtRemPort, QStringLiteral("2121"));
        click(w.cmdApply);
        QVERIFY(w.isVisible());
        QCOMPARE(Settings::Keys::DefServer.read(), QStringLiteral("ftp.example.com"));
        QCOMPARE(Settings::Keys::DefLogin.read(), QStringLiteral("me"));
        QCOMPARE(Settings::Keys::DefInitDir.read(), QStringLiteral("/pub"));
        QVERIFY(!stored(Settings::Keys::DefTimeOut));
        QVERIFY(!stored(Settings::Keys::DefRemPort));

        click(w.cmdCancel);
        QVERIFY(!w.isVisible());
        QVERIFY(!stored(Settings::Keys::DefTimeOut));
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // Each row types over the whole text one key at a time. "ab" gives two messages because both
    // "a" and "ab" fail. "5x" gives one, because "5" passes and only "5x" fails. "7.5" gives none,
    // since "7", "7." and "7.5" all count as numeric.
    void nonNumericTextsTellSo_data() {
        QTest::addColumn<bool>("timeoutBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("messages");
        // Every change that leaves the text so tells it again.
        QTest::newRow("time-out, letters")
            << true << QStringLiteral("ab") << QStringList{kNotNumericTimeout, kNotNumericTimeout};
        QTest::newRow("time-out, number then letter")
            << true << QStringLiteral("5x") << QStringList{kNotNumericTimeout};
        QTest::newRow("time-out, emptied") << true << QString() << QStringList{kNotNumericTimeout};
        QTest::newRow("time-out, fraction is numeric") << true << QStringLiteral("7.5") << QStringList{};
        QTest::newRow("port, a letter") << false << QStringLiteral("p") << QStringList{kNotNumericPort};
        QTest::newRow("port, emptied") << false << QString() << QStringList{kNotNumericPort};
        QTest::newRow("port, 65535") << false << QStringLiteral("65535") << QStringList{};
    }
    void nonNumericTextsTellSo() {
        QFETCH(bool, timeoutBox);
        QFETCH(QString, typed);
        QFETCH(QStringList, messages);
        ScriptedDialogs dialogs;
        dialogs.acceptAllMessages();
        frmOptions w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The box under test and the other numeric box. Focus is put on the other one so that
        // focus ending on the box under test shows the dialog moved it there.
        QLineEdit* box = timeoutBox ? w.txtTimeout : w.txtRemPort;
        QLineEdit* other = timeoutBox ? w.txtRemPort : w.txtTimeout;
        other->setFocus();
        // Typed over the whole text: one change per key; emptied with Backspace.
        box->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, typed);
        // Every message is a plain notice: no icon and only an OK button.
        QCOMPARE(dialogs.messageTexts(), messages);
        for (const Prompt& p : dialogs.prompts()) {
            QCOMPARE(p.icon, MsgIcon::None);
            QCOMPARE(p.buttons, MsgButtons::Ok);
        }
        // After a complaint the dialog hands focus back to the offending box; QTRY retries because
        // the focus change can arrive after the message returns.
        if (!messages.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget(), box);
    }

    // OK rounds both values half to even: "12.5" stores 12 and "2121.5" stores 2122. Port 65535
    // passes but 65536 and 0 overflow. A timeout of 40000 overflows, so the timeout's range
    // differs from the port's. Any failure names the error and the handler.
    void okConvertsBothNumbersOrStoresNeither_data() {
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("report"); // empty: stored and closed

        QTest::newRow("highest port") << QStringLiteral("10") << QStringLiteral("65535") << QString();
        QTest::newRow("rounded half to even")
            << QStringLiteral("12.5") << QStringLiteral("2121.5") << QString();
        QTest::newRow("time-out not numeric")
            << QStringLiteral("ten") << QStringLiteral("21") << QStringLiteral("Error #13 Type mismatch");
        QTest::newRow("port above 65535")
            << QStringLiteral("10") << QStringLiteral("65536") << QStringLiteral("Error #6 Overflow");
        QTest::newRow("port zero") << QStringLiteral("10") << QStringLiteral("0")
                                   << QStringLiteral("Error #6 Overflow");
        QTest::newRow("time-out beyond 16 bits")
            << QStringLiteral("40000") << QStringLiteral("21") << QStringLiteral("Error #6 Overflow");
    }
    void okConvertsBothNumbersOrStoresNeither() {
        QFETCH(QString, timeout);
        QFETCH(QString, port);
        QFETCH(QString, report);
        ScriptedDialogs dialogs;
        dialogs.acceptAllMessages();
        frmOptions w;
        w.show();
        QTest::keyClicks(w.txtDefFTPSer, QStringLiteral("srv"));
        // setText fills the boxes directly. Messages it may trigger, such as the long-timeout
        // warning, are then discarded by clear, and accept-all is armed again so that only OK's
        // own report is compared.
        w.txtTimeout->setText(timeout);
        w.txtRemPort->setText(port);
        dialogs.clear();
        dialogs.acceptAllMessages();
        click(w.cmdOK);
        // The server is written whether or not the numbers convert.
        QCOMPARE(Settings::Keys::DefServer.read(), QStringLiteral("srv"));
        if (report.isEmpty()) {
            QVERIFY(dialogs.prompts().isEmpty());
            QVERIFY(!w.isVisible());
            // The expected text is derived the same way as the stored value: 12.5 goes through
            // nearbyint to 12 and is stored as "12".
            QCOMPARE(Settings::Keys::DefTimeOut.read(),
                     QString::number(qRound(std::nearbyint(timeout.toDouble()))));
            QCOMPARE(Settings::Keys::DefRemPort.read(),
                     QString::number(qRound(std::nearbyint(port.toDouble()))));
        } else {
            // Conversion failures are reported as the error text followed by the form and handler
            // names.
            QCOMPARE(dialogs.messageTexts(),
                     QStringList{report +
                                 QStringLiteral(" occurred in frmOptions, while executing cmdOK_Click.")});
            // A failed OK keeps the dialog open and writes neither number; it never writes just
            // one of the two.
            QVERIFY(w.isVisible());
            QVERIFY(!stored(Settings::Keys::DefTimeOut));
            QVERIFY(!stored(Settings::Keys::DefRemPort));
        }
    }

    // Backspace on the empty box raises no message here. Typing "hunt3r", erasing the last key and
    // typing "R" leaves "hunt3R" behind six stars. The inner scope destroys the form before the
    // stored value is read.
    void passwordIsStoredProtected() {
        ScriptedDialogs dialogs;
        {
            frmOptions w;
            w.show();
            QTest::keyClick(w.txtPass, Qt::Key_Backspace); // empty: nothing, no message
            QVERIFY(w.txtPass->password().isEmpty());
            QTest::keyClicks(w.txtPass, QStringLiteral("hunt3r"));
            QTest::keyClick(w.txtPass, Qt::Key_Backspace);
            QTest::keyClicks(w.txtPass, QStringLiteral("R"));
            QCOMPARE(w.txtPass->text(), QStringLiteral("******"));
            click(w.cmdOK);
        }
        QVERIFY(dialogs.prompts().isEmpty());
        const QString stored = Settings::Keys::DefPass.read();
        // Stored only in protected form, and that form must not contain the plaintext anywhere in
        // the file.
        QVERIFY(isProtectedSecret(stored));
        QCOMPARE(unprotectSecret(stored), QStringLiteral("hunt3R"));
        QVERIFY(!settingsFile().contains("hunt3R"));

        // A new form loads the protected value back: six stars shown, plaintext available through
        // password().
        frmOptions again;
        QCOMPARE(again.txtPass->text(), QStringLiteral("******"));
        QCOMPARE(again.txtPass->password(), QStringLiteral("hunt3R"));
    }

    void storedValuesAreRead() {
        Settings::Keys::DefServer.write(QStringLiteral("saved.example"));
        // A password written unprotected is still accepted as the password when read.
        Settings::Keys::DefPass.write(QStringLiteral("typed5")); // an earlier version's plain value
        Settings::Keys::DefTimeOut.write(QStringLiteral("45"));
        Settings::Keys::DefRemPort.write(QStringLiteral("65000"));
        ScriptedDialogs dialogs;
        frmOptions w;
        QCOMPARE(w.txtDefFTPSer->text(), QStringLiteral("saved.example"));
        QCOMPARE(w.txtPass->text(), QStringLiteral("******"));
        QCOMPARE(w.txtPass->password(), QStringLiteral("typed5"));
        QCOMPARE(w.txtTimeout->text(), QStringLiteral("45"));
        QCOMPARE(w.txtRemPort->text(), QStringLiteral("65000"));
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // A stored timeout that does not convert is reported while the form is being constructed,
    // naming GetRegSettings.
    void aStoredValueThatDoesNotConvertIsReported() {
        Settings::Keys::DefTimeOut.write(QStringLiteral("soon"));
        ScriptedDialogs dialogs;
        dialogs.acceptAllMessages();
        frmOptions w;
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral("Error #13 Type mismatch occurred in frmOptions, while executing "
                                            "GetRegSettings.")});
    }

    // The Options menu shows the dialog application-modal, so trigger does not return until it
    // closes. The zero-delay timer therefore runs inside that modal loop, checks modality and
    // closes the dialog with Escape. Escape stores nothing, not even the server.
    void theMainWindowShowsItModal() {
        ScriptedDialogs dialogs;
        frmMain main;
        main.show();
        QVERIFY(main.mnuOpt->isEnabled());
        bool wasModal = false;
        QTimer::singleShot(0, [&] {
            frmOptions* w = main.findChild<frmOptions*>();
            QVERIFY(w && w->isVisible());
            wasModal = w->windowModality() == Qt::ApplicationModal;
            QTest::keyClick(w, Qt::Key_Escape);
        });
        main.mnuOpt->trigger();
        QVERIFY(wasModal);
        QTRY_VERIFY(main.findChildren<frmOptions*>().isEmpty());
        QVERIFY(!stored(Settings::Keys::DefServer));
    }
};

CORVALA_TEST_MAIN(TestOptions)
#include "tst_options.moc"
