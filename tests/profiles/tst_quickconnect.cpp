/*
 * Tests the Quick Connect form against a profile database file and, in some tests, the main
 * window. RecordingLink implements MainWindowLink by recording each DoHeaderGrab call and
 * optionally throwing, so connecting can be checked without a network. Two tests instead start a
 * real FTP server and drive frmMain end to end. ProfileFixtures writes and reads raw rows to
 * prepare and inspect the file, including tables laid out with the narrower columns of earlier
 * layouts. init removes both the profile file and the settings file before each test, and
 * ScriptedDialogs queues answers for the message and input boxes the form raises and records them.
 */
#include "FtpServer.h"
#include "ProfileFixtures.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/mainwindow/frmMain.h"
#include "platform/AppError.h"
#include "platform/SecretProtection.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "platform/Twips.h"
#include "profiles/DemoProfile.h"
#include "profiles/PasswordBox.h"
#include "profiles/ProfileTable.h"
#include "profiles/frmManage.h"
#include "profiles/frmQuickConnect.h"
#include "remote/Inet.h"
#include "remote/MainWindowLink.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace {
// The main window as Quick Connect sees it: records each connect and can fail it.
class RecordingLink : public MainWindowLink {
public:
    // The five strings DoHeaderGrab received, copied at the moment of the call.
    struct Call {
        QString host, login, pass, dir, useDefault;
    };
    // One entry per connect, in call order.
    QList<Call> calls;
    // When set, it runs after the arguments are recorded, so a test can make the connect throw,
    // for example an AppError, and still inspect what was passed.
    std::function<void()> failWith;

    void showLocalPhoto(const QString&) override {}
    // The arguments are non-const references; they are recorded as they arrive.
    void DoHeaderGrab(QString& host, QString& login, QString& pass, QString& dir,
                      QString& useDefault) override {
        calls.append({host, login, pass, dir, useDefault});
        if (failWith)
            failWith();
    }
    // The Inet handed out is owned by the link and lives as long as it does.
    Inet& Inet1() override { return m_inet; }

private:
    Inet m_inet;
};

// All entry texts of the combo box in display order, including any placeholder entry.
QStringList items(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Picks an item as the user does: the list shows it, the user takes it.
void choose(frmQuickConnect& w, const QString& item) {
    const int index = w.cboProfiles->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    w.cboProfiles->setCurrentIndex(index);
    Q_EMIT w.cboProfiles->activated(index);
}

// Clears every field, then types each value key by key so the form's per-key handlers run. The
// password box is emptied through setPassword because its keys edit the hidden password, not the
// stars. An empty argument leaves its field empty.
void typeFields(frmQuickConnect& w, const QString& server, const QString& login, const QString& pass,
                const QString& dir) {
    for (QLineEdit* box : {w.txtDefFTPSer, w.txtLogID, w.txtInitDir})
        box->clear();
    w.txtPass->setPassword(QString());
    QTest::keyClicks(w.txtDefFTPSer, server);
    QTest::keyClicks(w.txtLogID, login);
    QTest::keyClicks(w.txtPass, pass);
    QTest::keyClicks(w.txtInitDir, dir);
}

// The tolerance is one pixel expressed in vertical twips, because twip heights are rounded to
// whole pixels when applied.
bool nearTwips(double actual, double expected) {
    return std::abs(actual - expected) <= Twips::perPixelY();
}

// Runs `body` on the window once a modal show has started, from the event loop it waits in.
void whenShown(const std::function<void()>& body) {
    QTimer::singleShot(0, body);
}

// Null when there is no such child or more than one, so a stray second window fails the check.
template <typename W> W* onlyWindow(QWidget* owner) {
    const QList<W*> found = owner->findChildren<W*>();
    return found.size() == 1 ? found.front() : nullptr;
}
} // namespace

class TestQuickConnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        qputenv("CORVALA_NO_KEYRING", "1");
        TempDirectory::settle();
    }
    // Every test starts without a profile file or stored settings.
    void init() {
        ProfileFixtures::removeFile();
        QFile::remove(Settings::filePath());
    }

    // Without a file the list holds only the placeholder entry. Choosing it fills nothing and
    // keeps the title. Update then raises no prompt and creates no file.
    void withoutFileNothingIsSavedAndUpdateDoesNothing() {
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Quick Connect"));
        QVERIFY(nearTwips(Twips::fromPixelsY(w.height()), frmQuickConnect::HeightTwips));
        QCOMPARE(items(w.cboProfiles), QStringList{QStringLiteral("No Profiles Saved")});
        QCOMPARE(w.cboProfiles->currentText(), QStringLiteral("No Profiles Saved"));

        choose(w, QStringLiteral("No Profiles Saved"));
        QVERIFY(w.txtDefFTPSer->text().isEmpty());
        QCOMPARE(w.windowTitle(), QStringLiteral("Quick Connect"));
        QTest::keyClicks(w.txtDefFTPSer, QStringLiteral("ftp.example.com"));
        QTest::mouseClick(w.cmdUpdateProfile, Qt::LeftButton);
        QVERIFY(dialogs.prompts().isEmpty());
        QVERIFY(!ProfileStore::fileExists());
    }

    // The first save creates the file with its five columns in this order and lists the row as its
    // number and name ("#1 Home"). It also clears every field.
    void savingTheFirstProfileCreatesTheFile() {
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        typeFields(w, QStringLiteral("ftp.example.com"), QStringLiteral("anna"), QStringLiteral("s3cret pw"),
                   QStringLiteral("/photos"));
        // One star per password character: "s3cret pw" has 9 characters, so 9 stars.
        QCOMPARE(w.txtPass->text(), QStringLiteral("*********"));
        QCOMPARE(w.txtPass->password(), QStringLiteral("s3cret pw"));

        // The answer is queued before the click because the name prompt is modal and is answered
        // from the queue.
        dialogs.answerInput(QStringLiteral("Home"));
        QTest::mouseClick(w.cmdSaveProf, Qt::LeftButton);
        QVERIFY(dialogs.unexpected().isEmpty());
        const Prompt& ask = dialogs.last();
        QCOMPARE(ask.kind, Prompt::Kind::Input);
        QCOMPARE(ask.text, QStringLiteral("Enter a name for this profile, or 'Exit' to cancel"));
        QCOMPARE(ask.title, QStringLiteral("Save Profile"));
        // The prompt's default text is "Exit", so accepting it unchanged cancels the save.
        QCOMPARE(ask.defaultText, QStringLiteral("Exit"));

        QVERIFY(ProfileStore::fileExists());
        QCOMPARE(ProfileFixtures::columns(),
                 (QStringList{QStringLiteral("logid"), QStringLiteral("pass"), QStringLiteral("serverip"),
                              QStringLiteral("initdir"), QStringLiteral("profname")}));
        QCOMPARE(items(w.cboProfiles), QStringList{QStringLiteral("#1 Home")});
        for (QLineEdit* box : {w.txtDefFTPSer, w.txtLogID, static_cast<QLineEdit*>(w.txtPass), w.txtInitDir})
            QVERIFY(box->text().isEmpty());
        QVERIFY(w.txtPass->password().isEmpty());

        // On disk: the password only in protected form, anywhere in the file.
        const QList<RawProfile> rows = ProfileFixtures::rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].serverip, QStringLiteral("ftp.example.com"));
        QCOMPARE(rows[0].logid, QStringLiteral("anna"));
        QCOMPARE(rows[0].initdir, QStringLiteral("/photos"));
        QCOMPARE(rows[0].profname, QStringLiteral("Home"));
        QVERIFY(isProtectedSecret(rows[0].pass));
        QVERIFY(!ProfileFixtures::fileBytes().contains("s3cret pw"));

        // Choosing the saved row refills every field, unprotects the password and sets the title
        // to "Connect to" plus the name.
        choose(w, QStringLiteral("#1 Home"));
        QCOMPARE(w.txtDefFTPSer->text(), QStringLiteral("ftp.example.com"));
        QCOMPARE(w.txtLogID->text(), QStringLiteral("anna"));
        QCOMPARE(w.txtInitDir->text(), QStringLiteral("/photos"));
        QCOMPARE(w.txtPass->text(), QStringLiteral("*********"));
        QCOMPARE(w.txtPass->password(), QStringLiteral("s3cret pw"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Connect to Home"));
    }

    // Only the exact name "Exit" cancels, and the file already exists by then. "exit" is saved as
    // a name, and so is an empty name, which is listed as "#2 " with its trailing space.
    void exitCancelsButAnEmptyNameIsAName() {
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        typeFields(w, QStringLiteral("10.0.0.7"), QStringLiteral("bob"), QStringLiteral("pw"), {});

        dialogs.answerInput(QStringLiteral("Exit"));
        QTest::mouseClick(w.cmdSaveProf, Qt::LeftButton);
        QVERIFY(ProfileStore::fileExists()); // made before the question
        QVERIFY(ProfileFixtures::rows().isEmpty());
        QCOMPARE(w.txtDefFTPSer->text(), QStringLiteral("10.0.0.7"));

        // This save succeeds and clears the fields, so the next save types them again.
        dialogs.answerInput(QStringLiteral("exit")); // only "Exit" exactly cancels
        QTest::mouseClick(w.cmdSaveProf, Qt::LeftButton);
        typeFields(w, QStringLiteral("10.0.0.8"), QStringLiteral("bob"), QStringLiteral("pw"), {});
        dialogs.answerInput(QString());
        QTest::mouseClick(w.cmdSaveProf, Qt::LeftButton);
        QVERIFY(dialogs.unexpected().isEmpty());
        QCOMPARE(items(w.cboProfiles), (QStringList{QStringLiteral("#1 exit"), QStringLiteral("#2 ")}));
        QCOMPARE(ProfileFixtures::rows().at(1).profname, QString());
        QCOMPARE(ProfileFixtures::rows().at(1).serverip, QStringLiteral("10.0.0.8"));
    }

    // A row with an empty server is left out of the list but keeps its place in the numbering, so
    // the third row shows as "#3 Third". With rows present no entry is preselected. loadedCount
    // still includes the unlisted row.
    void aRowWithoutServerKeepsItsNumber() {
        ProfileFixtures::add(QStringLiteral("First"), QStringLiteral("one.example"), QStringLiteral("u1"),
                             QStringLiteral("p1"));
        ProfileFixtures::addRaw({QStringLiteral("u2"), QStringLiteral("p2"), QString(""), QString(""),
                                 QStringLiteral("No server")});
        // Written as typed by an earlier version: the plain text is the password.
        ProfileFixtures::addRaw({QStringLiteral("u3"), QStringLiteral("plain pw"),
                                 QStringLiteral("three.example"), QStringLiteral("/in"),
                                 QStringLiteral("Third")});
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        QCOMPARE(items(w.cboProfiles), (QStringList{QStringLiteral("#1 First"), QStringLiteral("#3 Third")}));
        QVERIFY(w.cboProfiles->currentText().isEmpty());
        QCOMPARE(w.loadedCount(), 3);
        QCOMPARE(w.loadedProfile(2).rowId, 0);

        choose(w, QStringLiteral("#3 Third"));
        QCOMPARE(w.txtDefFTPSer->text(), QStringLiteral("three.example"));
        QCOMPARE(w.txtLogID->text(), QStringLiteral("u3"));
        QCOMPARE(w.txtPass->password(), QStringLiteral("plain pw"));
        // A password stored unprotected is taken as is: "plain pw" comes back with 8 stars.
        QCOMPARE(w.txtPass->text(), QStringLiteral("********"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Connect to Third"));
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // Apostrophes, a semicolon and SQL-like text in every field are saved and read back unchanged,
    // both through Save and through Update.
    void apostrophesInEveryField() {
        const QString server = QStringLiteral("o'hara.example");
        const QString login = QStringLiteral("d'arcy");
        const QString pass = QStringLiteral("it's'; DROP TABLE profile; --");
        const QString dir = QStringLiteral("/bob's photos/'quoted'");
        const QString name = QStringLiteral("Bob's server");
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        typeFields(w, server, login, pass, dir);
        dialogs.answerInput(name);
        QTest::mouseClick(w.cmdSaveProf, Qt::LeftButton);
        QCOMPARE(items(w.cboProfiles), QStringList{QStringLiteral("#1 Bob's server")});

        choose(w, QStringLiteral("#1 Bob's server"));
        QCOMPARE(w.txtDefFTPSer->text(), server);
        QCOMPARE(w.txtLogID->text(), login);
        QCOMPARE(w.txtPass->password(), pass);
        QCOMPARE(w.txtInitDir->text(), dir);

        // Typed without clearing, so the text is appended to the directory. Update first asks
        // Yes/No and then reports with OK; both answers are queued in that order.
        QTest::keyClicks(w.txtInitDir, QStringLiteral("/it's'"));
        dialogs.answer(MsgAnswer::Yes);
        dialogs.answer(MsgAnswer::Ok);
        QTest::mouseClick(w.cmdUpdateProfile, Qt::LeftButton);
        QVERIFY(dialogs.unexpected().isEmpty());
        // The confirmation names the chosen row by number and name.
        QCOMPARE(dialogs.messageTexts().first(),
                 QStringLiteral("Are you sure you want to update #1 Bob's server?"));
        const QList<RawProfile> rows = ProfileFixtures::rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].initdir, dir + QStringLiteral("/it's'"));
        QCOMPARE(rows[0].profname, name);
    }

    // Two rows share name and server, so only the row number can tell them apart, and Update must
    // change only row 2. Answering No leaves the file untouched.
    void updateChangesOnlyTheChosenProfileAndShowsIt() {
        // Same name and same server twice: only the chosen one may change.
        ProfileFixtures::add(QStringLiteral("Work"), QStringLiteral("work.example"), QStringLiteral("first"),
                             QStringLiteral("pw1"), QStringLiteral("/a"));
        ProfileFixtures::add(QStringLiteral("Work"), QStringLiteral("work.example"), QStringLiteral("second"),
                             QStringLiteral("pw2"), QStringLiteral("/b"));
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        choose(w, QStringLiteral("#2 Work"));
        QCOMPARE(w.txtLogID->text(), QStringLiteral("second"));

        typeFields(w, QStringLiteral("new.example"), QStringLiteral("changed"), QStringLiteral("newpw"),
                   QStringLiteral("/c"));
        dialogs.answer(MsgAnswer::No);
        QTest::mouseClick(w.cmdUpdateProfile, Qt::LeftButton);
        const Prompt question = dialogs.last();
        QCOMPARE(question.text, QStringLiteral("Are you sure you want to update #2 Work?"));
        QCOMPARE(question.title, QStringLiteral("Please verify ..."));
        QCOMPARE(question.icon, MsgIcon::Question);
        QCOMPARE(question.buttons, MsgButtons::YesNo);
        QCOMPARE(ProfileFixtures::rows().at(1).logid, QStringLiteral("second"));

        // Yes confirms and OK dismisses the "Profile updated." notice; row 1 stays as it was.
        dialogs.answer(MsgAnswer::Yes);
        dialogs.answer(MsgAnswer::Ok);
        QTest::mouseClick(w.cmdUpdateProfile, Qt::LeftButton);
        QVERIFY(dialogs.unexpected().isEmpty());
        QCOMPARE(dialogs.last().text, QStringLiteral("Profile updated."));
        QCOMPARE(dialogs.last().icon, MsgIcon::Information);

        const QList<RawProfile> rows = ProfileFixtures::rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].logid, QStringLiteral("first"));
        QCOMPARE(rows[0].serverip, QStringLiteral("work.example"));
        QCOMPARE(rows[0].initdir, QStringLiteral("/a"));
        QCOMPARE(rows[1].logid, QStringLiteral("changed"));
        QCOMPARE(rows[1].serverip, QStringLiteral("new.example"));
        QCOMPARE(rows[1].initdir, QStringLiteral("/c"));
        QCOMPARE(rows[1].profname, QStringLiteral("Work"));
        QVERIFY(isProtectedSecret(rows[1].pass));
        QCOMPARE(unprotectSecret(rows[0].pass), QStringLiteral("pw1"));
        QCOMPARE(unprotectSecret(rows[1].pass), QStringLiteral("newpw"));

        // Chosen again at once, the profile shows what was stored.
        QCOMPARE(w.cboProfiles->currentText(), QStringLiteral("#2 Work"));
        typeFields(w, {}, {}, {}, {});
        choose(w, QStringLiteral("#2 Work"));
        QCOMPARE(w.txtDefFTPSer->text(), QStringLiteral("new.example"));
        QCOMPARE(w.txtLogID->text(), QStringLiteral("changed"));
        QCOMPARE(w.txtPass->password(), QStringLiteral("newpw"));
        choose(w, QStringLiteral("#1 Work"));
        QCOMPARE(w.txtLogID->text(), QStringLiteral("first"));
    }

    // An older table declares pass 30 characters wide. The test expects an Update of an old row
    // and a new Save to both store protected passwords, even when they are longer than 30
    // characters.
    void aFileOfAnEarlierLayoutTakesProtectedPasswords() {
        // An earlier version declared `pass` 30 characters wide; the protected form is longer.
        {
            // Created, then reopened to define the table; the scope ends before the form opens the
            // file.
            Database::create(ProfileStore::filePath()).close();
            Database db = Database::open(ProfileStore::filePath());
            db.execute(QStringLiteral("CREATE TABLE [profile] ([logid] TEXT(30), [pass] TEXT(30), [serverip] "
                                      "TEXT(20), [initdir] TEXT(70), [profname] TEXT(50))"));
        }
        ProfileFixtures::addRaw({QStringLiteral("old"), QStringLiteral("oldpass"),
                                 QStringLiteral("old.example"), QString(""), QStringLiteral("Old")});
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        choose(w, QStringLiteral("#1 Old"));
        QCOMPARE(w.txtPass->password(), QStringLiteral("oldpass"));
        dialogs.answer(MsgAnswer::Yes);
        dialogs.answer(MsgAnswer::Ok);
        QTest::mouseClick(w.cmdUpdateProfile, Qt::LeftButton);
        typeFields(w, QStringLiteral("new.example"), QStringLiteral("n"),
                   QStringLiteral("a fairly long password"), {});
        dialogs.answerInput(QStringLiteral("New"));
        QTest::mouseClick(w.cmdSaveProf, Qt::LeftButton);
        QVERIFY(dialogs.unexpected().isEmpty());
        // The Save after the Update raises no message box of its own, so the last notice is still
        // the Update's.
        QCOMPARE(dialogs.messageTexts().last(), QStringLiteral("Profile updated."));
        const QList<RawProfile> rows = ProfileFixtures::rows();
        QCOMPARE(rows.size(), 2);
        QVERIFY(isProtectedSecret(rows[0].pass) && isProtectedSecret(rows[1].pass));
        QVERIFY(!ProfileFixtures::fileBytes().contains("a fairly long password"));
    }

    // Update rejects the server text before the fields are cleared. ServerWidth - 7 letters plus
    // ".example" (8 characters) is one character over the column width, so the save fails and
    // reports error 3163 with the handler name.
    void aTooLongValueIsReportedAndNothingWritten() {
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        const QString tooLong = QString(ProfileTable::ServerWidth - 7, u'x') + QStringLiteral(".example");
        typeFields(w, tooLong, QStringLiteral("u"), QStringLiteral("p"), {});
        dialogs.answerInput(QStringLiteral("Long"));
        dialogs.answer(MsgAnswer::Ok);
        QTest::mouseClick(w.cmdSaveProf, Qt::LeftButton);
        QVERIFY(dialogs.unexpected().isEmpty());
        QVERIFY(dialogs.last().text.startsWith(QStringLiteral("Error #3163 ")));
        QVERIFY(dialogs.last().text.endsWith(
            QStringLiteral(" occurred in frmQuickConnect, while executing cmdSaveProf_Click.")));
        // The file this save made goes again: the list still says that none is saved.
        QVERIFY(!ProfileStore::fileExists());
        QCOMPARE(items(w.cboProfiles), QStringList{QStringLiteral("No Profiles Saved")});
        QCOMPARE(w.txtDefFTPSer->text(), tooLong);

        // A file that held rows before keeps them, and the failed save adds none.
        ProfileFixtures::add(QStringLiteral("Kept"), QStringLiteral("kept.example"), QStringLiteral("u"),
                             QStringLiteral("p"));
        dialogs.answerInput(QStringLiteral("Long"));
        dialogs.answer(MsgAnswer::Ok);
        QTest::mouseClick(w.cmdSaveProf, Qt::LeftButton);
        QVERIFY(dialogs.unexpected().isEmpty());
        QCOMPARE(ProfileFixtures::rows().size(), 1);
    }

    // A host name as long as names go (253 characters) with its port, saved, read back in a window
    // opened afresh and connected: libcurl answers every name below "localhost" with the loopback
    // address itself, without asking the system's resolver.
    void aLongHostNameIsSavedReopenedAndConnected() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->writeFile(QStringLiteral("photo.jpg"), QByteArray(64, 'x'));
        // Three 63-character labels, one of 51, three dots and ".localhost" (10): 189 + 51 + 3 +
        // 10 = 253.
        QString host = QString(63, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' +
                       QString(51, u'd') + QStringLiteral(".localhost");
        QCOMPARE(host.size(), 253);
        const QString address = QStringLiteral("ftp://") + host + u':' + QString::number(server->port());
        ScriptedDialogs dialogs;
        {
            RecordingLink link;
            frmQuickConnect w(link);
            typeFields(w, address, server->user(), server->password(), {});
            dialogs.answerInput(QStringLiteral("Shop"));
            QTest::mouseClick(w.cmdSaveProf, Qt::LeftButton);
            // The only prompt so far is the name input; on failure the message lists any
            // unexpected prompts.
            QVERIFY2(dialogs.prompts().size() == 1, qPrintable(dialogs.unexpected()));
        }
        QCOMPARE(ProfileFixtures::rows().at(0).serverip, address);

        frmMain main;
        main.show();
        // Runs inside the modal loop the toolbar's Connect enters: picks the saved profile in the
        // window it opened and connects.
        whenShown([&] {
            frmQuickConnect* w = onlyWindow<frmQuickConnect>(&main);
            QVERIFY(w);
            choose(*w, QStringLiteral("#1 Shop"));
            QCOMPARE(w->txtDefFTPSer->text(), address);
            QTest::mouseClick(w->cmdConnect, Qt::LeftButton);
        });
        // Returns only once the modal Quick Connect has closed, so the checks below see the
        // finished connection. The prompt count is still one, so connecting raised no message.
        main.toolbarButton(QStringLiteral("Connect"))->trigger();
        QVERIFY2(dialogs.prompts().size() == 1, qPrintable(dialogs.unexpected()));
        QCOMPARE(main.lblServer->text(), QStringLiteral("Server = ") + address);
        // One listing entry, the photo written to the server.
        QCOMPARE(main.LV->topLevelItemCount(), 1);
    }

    // A file of the layout before, whose server column held 20 characters, opens with its rows and
    // takes a long address when edited; its rows keep their numbers and today's layout is stored.
    void anOldFileWithTwentyCharacterRowsIsOpenedAndEdited() {
        {
            Database::create(ProfileStore::filePath()).close();
            Database db = Database::open(ProfileStore::filePath());
            // pass is MEMO here, so a protected value fits while the server column keeps its
            // 20-character width. Rows are inserted with bound parameters: one protected password,
            // one row without a server, and one plain password.
            db.execute(QStringLiteral("CREATE TABLE [profile] ([logid] TEXT(30), [pass] MEMO, [serverip] "
                                      "TEXT(20), [initdir] TEXT(70), [profname] TEXT(50))"));
            const QString insert = QStringLiteral("INSERT INTO [profile] VALUES (?, ?, ?, ?, ?)");
            db.execute(insert, {QStringLiteral("u1"), protectSecret(QStringLiteral("p1")),
                                QStringLiteral("twenty.characters.ex"), QStringLiteral("/in"),
                                QStringLiteral("First")});
            db.execute(insert, {QStringLiteral("u2"), QStringLiteral("p2"), QString(""), QString(""),
                                QStringLiteral("No server")});
            db.execute(insert, {QStringLiteral("u3"), QStringLiteral("p3"), QStringLiteral("10.0.0.3"),
                                QString(""), QStringLiteral("Third")});
        }
        QCOMPARE(Database::open(ProfileStore::filePath())
                     .declaredWidth(QStringLiteral("profile"), QStringLiteral("serverip")),
                 20);

        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        // The row without a server is unlisted, but the third row keeps its number 3.
        QCOMPARE(items(w.cboProfiles), (QStringList{"#1 First", "#3 Third"}));
        choose(w, QStringLiteral("#1 First"));
        QCOMPARE(w.txtDefFTPSer->text(), QStringLiteral("twenty.characters.ex"));
        QCOMPARE(w.txtPass->password(), QStringLiteral("p1"));
        const QString longer = QStringLiteral("ftpes://ftp.my-auction-photos.example.com:2121");
        w.txtDefFTPSer->setText(longer);
        dialogs.answer(MsgAnswer::Yes);
        dialogs.answer(MsgAnswer::Ok);
        // The new address is longer than 20 characters, yet the Update succeeds after the table
        // has been widened.
        QTest::mouseClick(w.cmdUpdateProfile, Qt::LeftButton);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.last().text, QStringLiteral("Profile updated."));

        const QList<RawProfile> rows = ProfileFixtures::rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].serverip, longer);
        QCOMPARE(rows[0].initdir, QStringLiteral("/in"));
        QCOMPARE(unprotectSecret(rows[0].pass), QStringLiteral("p1"));
        QCOMPARE(rows[1].profname, QStringLiteral("No server"));
        QCOMPARE(rows[2].serverip, QStringLiteral("10.0.0.3"));
        // The columns keep their names and order, and the server column's declared width becomes
        // ServerWidth.
        QCOMPARE(ProfileFixtures::columns(),
                 (QStringList{"logid", "pass", "serverip", "initdir", "profname"}));
        QCOMPARE(Database::open(ProfileStore::filePath())
                     .declaredWidth(QStringLiteral("profile"), QStringLiteral("serverip")),
                 ProfileTable::ServerWidth);
        // The rows keep their numbers: the third is still #3.
        choose(w, QStringLiteral("#3 Third"));
        QCOMPARE(w.txtLogID->text(), QStringLiteral("u3"));
    }

    // The box holds the password itself and shows one star per character. Backspace on an empty
    // box raises an "empty" notice; that is the only message in this test.
    void passwordBoxKeepsThePasswordItself() {
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        w.show();
        PasswordBox* box = w.txtPass;

        dialogs.answer(MsgAnswer::Ok);
        QTest::keyClick(box, Qt::Key_Backspace);
        QVERIFY(dialogs.unexpected().isEmpty());
        QCOMPARE(dialogs.last().text, QStringLiteral("Pass word is empty"));
        QCOMPARE(dialogs.last().icon, MsgIcon::Information);

        QTest::keyClicks(box, QStringLiteral("aB3 "));
        // A key event carrying text is appended like a typed key, so "é" becomes the fifth
        // character and gets the fifth star.
        QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("é"));
        QApplication::sendEvent(box, &accented);
        QCOMPARE(box->text(), QStringLiteral("*****"));
        QCOMPARE(box->password(), QStringLiteral("aB3 é"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->password(), QStringLiteral("aB3 "));
        QCOMPARE(box->text(), QStringLiteral("****"));

        // Keys that would edit the stars instead of the password change nothing; an empty
        // clipboard pastes nothing.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_Left);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(box->password(), QStringLiteral("aB3 "));
        QCOMPARE(box->text(), QStringLiteral("****"));

        // A password manager's paste (Ctrl+V or Shift+Insert) appends, without its line break;
        // the box still shows stars and nothing copies the password out.
        QGuiApplication::clipboard()->setText(QStringLiteral("p@ss\n"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(box->password(), QStringLiteral("aB3 p@ssp@ss"));
        QCOMPARE(box->text(), QStringLiteral("************"));
        QGuiApplication::clipboard()->setText(QStringLiteral("other"));
        // Copy and cut of the selected stars leave the clipboard at "other" and the password
        // intact.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("other"));
        QCOMPARE(box->password(), QStringLiteral("aB3 p@ssp@ss"));
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);

        // Together the 8 + 4 Backspaces erase all 12 characters. Emptying the box this way raises
        // no second notice, so the prompt count stays at one.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
        QVERIFY(box->password().isEmpty());
        QVERIFY(box->text().isEmpty());
        QCOMPARE(dialogs.prompts().size(), 1);
    }

    // The form is heap-allocated and deleted on close so the test can see it unload after a
    // successful connect.
    void connectHandsTheFieldsToTheMainWindow() {
        ProfileFixtures::add(QStringLiteral("P"), QStringLiteral("host.example"), QStringLiteral("me"),
                             QStringLiteral("pw"), QStringLiteral("/start"));
        ScriptedDialogs dialogs;
        RecordingLink link;
        QPointer<frmQuickConnect> w = new frmQuickConnect(link);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();

        // No server: nothing happens.
        QTest::mouseClick(w->cmdConnect, Qt::LeftButton);
        // With no server typed, Connect does nothing: no call to the link, and the form stays
        // open.
        QVERIFY(link.calls.isEmpty());
        QVERIFY(w->isVisible());

        choose(*w, QStringLiteral("#1 P"));
        QTest::mouseClick(w->cmdConnect, Qt::LeftButton);
        QCOMPARE(link.calls.size(), 1);
        const RecordingLink::Call call = link.calls.front();
        QCOMPARE(call.host, QStringLiteral("host.example"));
        QCOMPARE(call.login, QStringLiteral("me"));
        QCOMPARE(call.pass, QStringLiteral("pw"));
        QCOMPARE(call.dir, QStringLiteral("/start"));
        // A profile's fields are passed with useDefault "no".
        QCOMPARE(call.useDefault, QStringLiteral("no"));
        QTRY_VERIFY(w.isNull()); // unloaded
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // A connection failure gets its own wording; any other error gets the generic report with its
    // number, form and handler.
    void connectFailuresAreReported_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot connect")
            << int(ErrorNumber::CannotConnect)
            << QStringLiteral("Could not connect make sure your username and password "
                              "are correct.");
        QTest::newRow("any other error")
            << int(ErrorNumber::StillExecuting)
            << QStringLiteral(
                   "Error #35764 Still executing last request occurred in frmQuickConnect, while executing "
                   "cmdConnect_Click.");
    }
    void connectFailuresAreReported() {
        QFETCH(int, error);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        RecordingLink link;
        // Throws after the call is recorded, so the form's error handling runs on a real
        // exception.
        link.failWith = [error] { throw AppError(error); };
        frmQuickConnect w(link);
        w.show();
        QTest::keyClicks(w.txtDefFTPSer, QStringLiteral("host.example"));
        dialogs.answer(MsgAnswer::Ok);
        QTest::mouseClick(w.cmdConnect, Qt::LeftButton);
        QVERIFY(dialogs.unexpected().isEmpty());
        QCOMPARE(dialogs.last().text, message);
        // The form hid itself before connecting and stays hidden after the failure.
        QVERIFY(!w.isVisible()); // stays hidden
    }

    // The help link is bold, underlined and blue. Clicking it grows the window to
    // HeightWithHelpTwips and shows seven lines of instructions in its place.
    void helpShowsAndHides() {
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.lblWHat->isVisible() && !w.lblInstruct->isVisible());
        QCOMPARE(w.lblWHat->text(), QStringLiteral("What do I do?"));
        QVERIFY(w.lblWHat->font().bold() && w.lblWHat->font().underline());
        QCOMPARE(w.lblWHat->palette().color(QPalette::WindowText), QColor(Qt::blue));

        QTest::mouseClick(w.lblWHat, Qt::LeftButton);
        QVERIFY(nearTwips(Twips::fromPixelsY(w.height()), frmQuickConnect::HeightWithHelpTwips));
        QVERIFY(!w.lblWHat->isVisible() && w.lblInstruct->isVisible());
        const QStringList lines = w.lblInstruct->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0],
                 QStringLiteral("This dialog box will enable you to either save profiles to servers you use "
                                "often, or simply quickly connect to a server."));
        for (int i = 1; i <= 6; ++i)
            QVERIFY(lines[i].startsWith(QString::number(i) + QStringLiteral(") ")));
        QCOMPARE(lines[2], QStringLiteral("2) Enter your login in ID and pasword for the server."));
        QCOMPARE(lines[6],
                 QStringLiteral("6) You can manage, delete profiles via the 'Manage Profile' button."));

        // A move over a control keeps the help; over the window's own surface it hides it.
        QTest::mouseMove(w.lblInstruct, QPoint(5, 5));
        QVERIFY(w.lblInstruct->isVisible());
        // A point near the bottom-right corner, where the test expects no control. Moving there
        // hides the help, brings back the link and restores the normal height. QTRY waits because
        // hiding happens on the move event.
        QTest::mouseMove(&w, QPoint(w.width() - 3, w.height() - 3));
        QTRY_VERIFY(!w.lblInstruct->isVisible());
        QVERIFY(w.lblWHat->isVisible());
        QVERIFY(nearTwips(Twips::fromPixelsY(w.height()), frmQuickConnect::HeightTwips));
    }

    // While the modal manager is open, Quick Connect is hidden. Deleting "A" with Yes and then
    // closing the manager shows Quick Connect again, non-modal, with the list reloaded. B is now
    // "#1", since numbers follow the rows that remain in the file.
    void manageProfilesHidesAndReloadsAfterwards() {
        ProfileFixtures::add(QStringLiteral("A"), QStringLiteral("a.example"), QStringLiteral("u"),
                             QStringLiteral("p"));
        ProfileFixtures::add(QStringLiteral("B"), QStringLiteral("a.example"), QStringLiteral("u"),
                             QStringLiteral("p"));
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        w.show();
        bool managerWasModal = false;
        bool quickConnectWasHidden = false;
        whenShown([&] {
            frmManage* manager = onlyWindow<frmManage>(&w);
            QVERIFY(manager);
            managerWasModal = manager->isVisible() && manager->windowModality() == Qt::ApplicationModal;
            quickConnectWasHidden = !w.isVisible();
            dialogs.answer(MsgAnswer::Yes);
            QTest::mouseClick(manager->cmdDelete, Qt::LeftButton); // the first, "A"
            QTest::mouseClick(manager->cmdCLose, Qt::LeftButton);
        });
        QTest::mouseClick(w.cmdManage, Qt::LeftButton);
        QVERIFY(managerWasModal);
        QVERIFY(quickConnectWasHidden);
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowModality(), Qt::NonModal);
        QCOMPARE(items(w.cboProfiles), QStringList{QStringLiteral("#1 B")});
        QVERIFY(dialogs.unexpected().isEmpty());
    }

    // Without a file, Manage only shows a notice: no manager window is created and the list keeps
    // its placeholder.
    void manageProfilesWithoutFileOnlyTellsSo() {
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        w.show();
        dialogs.answer(MsgAnswer::Ok);
        QTest::mouseClick(w.cmdManage, Qt::LeftButton);
        QVERIFY(dialogs.unexpected().isEmpty());
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral("You have not saved any profiles to manage.")});
        QVERIFY(w.isVisible());
        QVERIFY(w.findChildren<frmManage*>().isEmpty());
        QCOMPARE(w.cboProfiles->currentText(), QStringLiteral("No Profiles Saved"));
    }

    // The whole way: the main window's toolbar opens Quick Connect modal, a profile with no password
    // connects to a real server with the default password, and the listing arrives.
    void connectWithEmptyPasswordUsesDefaultPassword() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->writeFile(QStringLiteral("start/photo.jpg"), QByteArray(64, 'x'));
        // The default password goes to the default server only.
        Settings::Keys::DefServer.write(server->address());
        Settings::Keys::DefPass.write(protectSecret(server->password()));
        ProfileFixtures::add(QStringLiteral("Local"), server->address(), server->user(), QString(),
                             QStringLiteral("start"));
        ScriptedDialogs dialogs;
        frmMain main;
        main.show();
        // Set beforehand so the test can see opening Quick Connect clear the label.
        main.lblServer->setText(QStringLiteral("Server = earlier"));

        bool wasModal = false;
        whenShown([&] {
            frmQuickConnect* w = onlyWindow<frmQuickConnect>(&main);
            QVERIFY(w && w->isVisible());
            wasModal = w->windowModality() == Qt::ApplicationModal;
            // Opening the form has already cleared the server label.
            QVERIFY(main.lblServer->text().isEmpty());
            choose(*w, QStringLiteral("#1 Local"));
            QVERIFY(w->txtPass->password().isEmpty());
            QTest::mouseClick(w->cmdConnect, Qt::LeftButton);
        });
        main.toolbarButton(QStringLiteral("Connect"))->trigger();
        QVERIFY(wasModal);
        QVERIFY2(dialogs.prompts().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(main.lblServer->text(), QStringLiteral("Server = ") + server->address());
        // The profile's empty password was replaced by the default password before connecting.
        QCOMPARE(main.Inet1().Password(), server->password());
        QCOMPARE(main.txtDir->text(), QStringLiteral("start"));
        QCOMPARE(main.LV->topLevelItemCount(), 1);
        QTRY_VERIFY(main.findChildren<frmQuickConnect*>().isEmpty()); // unloaded after the connect
    }

    // The profile's password is stored in a protected form that cannot be unprotected here. The
    // profile is still listed and loads with an empty password.
    void anUnreadablePasswordHidesNoProfile() {
        // Sealed under a key this user no longer has (the key file was replaced, say).
        ProfileFixtures::addRaw({QStringLiteral("me"),
                                 QStringLiteral("enc1:") + QString(120, QLatin1Char('A')),
                                 QStringLiteral("old.example"), QString(), QStringLiteral("Broken")});
        ProfileFixtures::add(QStringLiteral("Good"), QStringLiteral("good.example"), QStringLiteral("you"),
                             QStringLiteral("pw"), QString());
        ScriptedDialogs dialogs;
        RecordingLink link;
        frmQuickConnect w(link);
        w.show();
        QCOMPARE(items(w.cboProfiles), (QStringList{"#1 Broken", "#2 Good"}));
        choose(w, QStringLiteral("#1 Broken"));
        QCOMPARE(w.txtDefFTPSer->text(), QStringLiteral("old.example"));
        QVERIFY(w.txtPass->password().isEmpty());
        // Connecting says once that the password must be typed again, and connects nowhere.
        dialogs.answer(MsgAnswer::Ok);
        QTest::mouseClick(w.cmdConnect, Qt::LeftButton);
        QVERIFY(link.calls.isEmpty());
        QVERIFY(dialogs.last().text.contains(QStringLiteral("Type the password again")));
        QTest::keyClicks(w.txtPass, QStringLiteral("typed"));
        QTest::mouseClick(w.cmdConnect, Qt::LeftButton);
        QCOMPARE(link.calls.size(), 1);
        QCOMPARE(link.calls.front().pass, QStringLiteral("typed"));
        QCOMPARE(dialogs.prompts().size(), 1);
    }

    // Saving the demo profile twice leaves one demo row, after the user's own row, holding the
    // second address. Its login is "demo" and its password "demo" is stored protected.
    void theDemoProfileIsSavedOnceAndThenUpdated() {
        ProfileFixtures::add(QStringLiteral("Mine"), QStringLiteral("mine.example"), QStringLiteral("me"),
                             QStringLiteral("pw"));
        DemoProfile::save(QStringLiteral("127.0.0.1:40001"));
        DemoProfile::save(QStringLiteral("127.0.0.1:40002"));
        const QList<RawProfile> rows = ProfileFixtures::rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].profname, QStringLiteral("Mine"));
        QCOMPARE(rows[1].profname, QStringLiteral("Demo server"));
        QCOMPARE(rows[1].serverip, QStringLiteral("127.0.0.1:40002"));
        QCOMPARE(rows[1].logid, QStringLiteral("demo"));
        QVERIFY(isProtectedSecret(rows[1].pass));
        QCOMPARE(unprotectSecret(rows[1].pass), QStringLiteral("demo"));
    }

    void menusOpenTheProfileWindowsWithoutBlocking() {
        ScriptedDialogs dialogs;
        frmMain main;
        main.show();
        // These menus open Quick Connect non-modal, so trigger returns at once. Closing the form
        // deletes it, which the guard observes.
        for (QAction* item : {main.mnuNC, main.mnuQuickConnect}) {
            QVERIFY(item->isEnabled());
            item->trigger(); // returns at once
            frmQuickConnect* w = onlyWindow<frmQuickConnect>(&main);
            QVERIFY(w && w->isVisible());
            QCOMPARE(w->windowModality(), Qt::NonModal);
            QPointer<frmQuickConnect> guard = w;
            w->close();
            QTRY_VERIFY(guard.isNull());
        }

        QVERIFY(main.mnuManageProf->isEnabled());
        // Without a file, the manage menu shows the notice and leaves no manager window behind.
        dialogs.answer(MsgAnswer::Ok);
        main.mnuManageProf->trigger();
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral("You have not saved any profiles to manage.")});
        QTRY_VERIFY(main.findChildren<frmManage*>().isEmpty());

        ProfileFixtures::add(QStringLiteral("A"), QStringLiteral("a.example"), QStringLiteral("u"),
                             QStringLiteral("p"));
        // With a row on file, the manager opens non-modal and shows the first profile's name.
        main.mnuManageProf->trigger();
        frmManage* manager = onlyWindow<frmManage>(&main);
        QVERIFY(manager && manager->isVisible());
        QCOMPARE(manager->windowModality(), Qt::NonModal);
        QCOMPARE(manager->txtProfName->text(), QStringLiteral("A"));
        QVERIFY(dialogs.unexpected().isEmpty());
    }
};

CORVALA_TEST_MAIN(TestQuickConnect)
#include "tst_quickconnect.moc"
