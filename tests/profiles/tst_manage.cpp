/*
 * Drives the profile manager window the way a user would, with simulated clicks and typing,
 * against profile files that ProfileFixtures builds and reads back over its own read-only SQLite
 * connection. initTestCase sets the no-keyring variable once before any window exists, and init
 * deletes the profile file before every test. Rows are shown one at a time and moved through with
 * the dat navigator's first, previous, next and last buttons. Update writes the row on screen, and
 * Delete asks before removing it. ScriptedDialogs answers every prompt from a queue and records
 * it, so each test can check the exact texts, titles, icons and buttons.
 */
#include "ProfileFixtures.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/SecretProtection.h"
#include "platform/Twips.h"
#include "profiles/PasswordBox.h"
#include "profiles/RecordNavigator.h"
#include "profiles/frmManage.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
// What the five boxes show: name, server, login, password, directory.
QStringList shown(const frmManage& w) {
    // The password box is read through password(), its real value; its text() holds a mask of one
    // asterisk per character, so "pw1" shows as three and "typed pw" as eight.
    return {w.txtProfName->text(), w.txtFTPSer->text(), w.txtLoginID->text(), w.txtPass->password(),
            w.txtIniDir->text()};
}

QStringList profile(const char* name, const char* server, const char* login, const char* pass,
                    const char* dir) {
    return {QLatin1String(name), QLatin1String(server), QLatin1String(login), QLatin1String(pass),
            QLatin1String(dir)};
}

// A real mouse click, so the button's clicked signal fires as it would for a user.
void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void retype(QLineEdit* box, const QString& text) {
    // Selecting everything first makes the typed text replace the box's contents instead of being
    // added to them.
    box->selectAll();
    QTest::keyClicks(box, text);
}
} // namespace

class TestManage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Set before the first test, so every window in the run is made with it present.
    void initTestCase() { qputenv("CORVALA_NO_KEYRING", "1"); }
    void init() { ProfileFixtures::removeFile(); }

    // With no file, showProfileManager only shows one Ok message: the form is never loaded, no
    // child window is made and no file is created.
    void withoutFileOnlyAMessage() {
        ScriptedDialogs dialogs;
        QWidget owner;
        FormHolder<frmManage> holder([&owner] { return new frmManage(&owner); });
        dialogs.answer(MsgAnswer::Ok);
        showProfileManager(holder, false);
        QVERIFY(dialogs.unexpected().isEmpty());
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral("You have not saved any profiles to manage.")});
        QCOMPARE(dialogs.last().buttons, MsgButtons::Ok);
        QVERIFY(!holder.isLoaded());
        QVERIFY(owner.findChildren<frmManage*>().isEmpty());
        QVERIFY(!ProfileStore::fileExists());
    }

    // Three rows, the middle one added raw with a plain password, so both stored forms are seen
    // through the same boxes.
    void navigatesTheRows() {
        ProfileFixtures::add(QStringLiteral("One"), QStringLiteral("one.example"), QStringLiteral("u1"),
                             QStringLiteral("pw1"), QStringLiteral("/1"));
        ProfileFixtures::addRaw({QStringLiteral("u2"), QStringLiteral("typed pw"),
                                 QStringLiteral("two.example"), QStringLiteral("/2"), QStringLiteral("Two")});
        ProfileFixtures::add(QStringLiteral("Three"), QStringLiteral("three.example"), QStringLiteral("u3"),
                             QStringLiteral("pw3"));
        ScriptedDialogs dialogs;
        frmManage w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Manage your profiles"));
        QCOMPARE(w.dat->caption(), QStringLiteral("Profiles"));
        QCOMPARE(w.Frame1->title(), QStringLiteral("Profiles"));
        QVERIFY(w.cmdCLose->isDefault());
        // The size is checked in twips against 4755 by 3570, allowing one pixel's worth of twips
        // for rounding.
        QVERIFY(std::abs(Twips::fromPixelsX(w.width()) - 4755) <= Twips::perPixelX());
        QVERIFY(std::abs(Twips::fromPixelsY(w.height()) - 3570) <= Twips::perPixelY());
        QCOMPARE(w.rowCount(), 3);

        QCOMPARE(shown(w), profile("One", "one.example", "u1", "pw1", "/1"));
        QCOMPARE(w.txtPass->text(), QStringLiteral("***"));
        click(w.dat->nextButton);
        // A password stored as typed by an earlier version shows as itself.
        QCOMPARE(shown(w), profile("Two", "two.example", "u2", "typed pw", "/2"));
        QCOMPARE(w.txtPass->text(), QStringLiteral("********"));
        click(w.dat->nextButton);
        // Next on the last row stays there, and previous on row 0 stays at 0; currentRow counts
        // from 0.
        click(w.dat->nextButton); // past the last stays on the last
        QCOMPARE(shown(w), profile("Three", "three.example", "u3", "pw3", ""));
        click(w.dat->previousButton);
        QCOMPARE(w.currentRow(), 1);
        click(w.dat->firstButton);
        QCOMPARE(w.currentRow(), 0);
        click(w.dat->previousButton);
        QCOMPARE(w.currentRow(), 0);
        click(w.dat->lastButton);
        QCOMPARE(w.currentRow(), 2);
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // Two rows share a name and a server, so afterwards only the row that was shown may differ.
    void updateWritesOnlyTheRowShown() {
        // The same name and server twice: only the one shown may change.
        ProfileFixtures::add(QStringLiteral("Twin"), QStringLiteral("twin.example"), QStringLiteral("first"),
                             QStringLiteral("pw1"));
        ProfileFixtures::addRaw({QStringLiteral("second"), QStringLiteral("plain"),
                                 QStringLiteral("twin.example"), QString(""), QStringLiteral("Twin")});
        ScriptedDialogs dialogs;
        frmManage w;
        w.show();
        click(w.dat->nextButton);
        // Quotes in the new name and login check that values reach the database intact.
        retype(w.txtProfName, QStringLiteral("Renamed 'twin'"));
        retype(w.txtFTPSer, QStringLiteral("other.example"));
        retype(w.txtLoginID, QStringLiteral("o'neil"));
        // Typing after a focus, without selecting, adds to the text, so the stored plain password
        // becomes plain++.
        w.txtPass->setFocus();
        QTest::keyClicks(w.txtPass, QStringLiteral("++"));
        retype(w.txtIniDir, QStringLiteral("/pics"));
        click(w.cmdUpdate);
        QVERIFY(dialogs.prompts().isEmpty());

        const QList<RawProfile> rows = ProfileFixtures::rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].logid, QStringLiteral("first"));
        QCOMPARE(rows[0].profname, QStringLiteral("Twin"));
        QCOMPARE(rows[0].serverip, QStringLiteral("twin.example"));
        QCOMPARE(rows[1].profname, QStringLiteral("Renamed 'twin'"));
        QCOMPARE(rows[1].serverip, QStringLiteral("other.example"));
        QCOMPARE(rows[1].logid, QStringLiteral("o'neil"));
        QCOMPARE(rows[1].initdir, QStringLiteral("/pics"));
        // Protected again when written, the earlier plain value included.
        QVERIFY(isProtectedSecret(rows[1].pass));
        QCOMPARE(unprotectSecret(rows[1].pass), QStringLiteral("plain++"));
        QVERIFY(!ProfileFixtures::fileBytes().contains("plain++"));

        // Moving away and back shows what was written; edits not updated are dropped.
        click(w.dat->firstButton);
        // An edit left without Update is dropped when the navigator moves away, so the database
        // and the box keep "first".
        retype(w.txtLoginID, QStringLiteral("not kept"));
        click(w.dat->lastButton);
        QCOMPARE(shown(w), profile("Renamed 'twin'", "other.example", "o'neil", "plain++", "/pics"));
        click(w.dat->firstButton);
        QCOMPARE(w.txtLoginID->text(), QStringLiteral("first"));
        QCOMPARE(ProfileFixtures::rows().at(0).logid, QStringLiteral("first"));
    }

    void deleteRemovesOnlyTheProfileShown() {
        ProfileFixtures::add(QStringLiteral("Home"), QStringLiteral("same.example"), QStringLiteral("a"),
                             QStringLiteral("pa"));
        ProfileFixtures::add(QStringLiteral("Office"), QStringLiteral("same.example"), QStringLiteral("b"),
                             QStringLiteral("pb"));
        ScriptedDialogs dialogs;
        frmManage w;
        w.show();
        click(w.dat->lastButton);

        // A No answer leaves both rows in place; only Yes deletes.
        dialogs.answer(MsgAnswer::No);
        click(w.cmdDelete);
        const Prompt question = dialogs.last();
        QCOMPARE(question.text, QStringLiteral("Are you sure you want to delete this profile?"));
        QCOMPARE(question.title, QStringLiteral("Please Confirm ... "));
        QCOMPARE(question.icon, MsgIcon::Question);
        QCOMPARE(question.buttons, MsgButtons::YesNo);
        QCOMPARE(ProfileFixtures::rows().size(), 2);

        dialogs.answer(MsgAnswer::Yes);
        click(w.cmdDelete);
        QList<RawProfile> rows = ProfileFixtures::rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].profname, QStringLiteral("Home"));
        // After the last row is deleted, the navigator moves to the one that remains.
        QCOMPARE(w.rowCount(), 1);
        QCOMPARE(shown(w), profile("Home", "same.example", "a", "pa", ""));

        // The last one: the navigator is empty, the file and its table stay.
        dialogs.answer(MsgAnswer::Yes);
        click(w.cmdDelete);
        // Deleting the only row empties all five boxes but leaves the file and its five-column
        // table.
        QCOMPARE(w.rowCount(), 0);
        QCOMPARE(shown(w), QStringList(5, QString()));
        QVERIFY(ProfileStore::fileExists());
        QCOMPARE(ProfileFixtures::columns().size(), 5);
        QVERIFY(ProfileFixtures::rows().isEmpty());

        // Nothing left: Delete asks and does nothing, Update reports there is no row.
        dialogs.answer(MsgAnswer::Yes);
        // With no rows left, Delete still asks and changes nothing, while Update fails with error
        // 3021, reported in the standard error text naming frmManage and cmdUpdate_Click.
        click(w.cmdDelete);
        dialogs.answer(MsgAnswer::Ok);
        click(w.cmdUpdate);
        QVERIFY(dialogs.unexpected().isEmpty());
        QVERIFY(dialogs.last().text.startsWith(QStringLiteral("Error #3021 ")));
        QVERIFY(dialogs.last().text.endsWith(
            QStringLiteral(" occurred in frmManage, while executing cmdUpdate_Click.")));
    }

    // A file of 4096 'z' bytes is no database, so loading fails: the error is reported once and
    // the window still shows, with no rows.
    void aLoadErrorIsReportedAndTheWindowStays() {
        QFile file(ProfileStore::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'z'));
        file.close();
        ScriptedDialogs dialogs;
        dialogs.answer(MsgAnswer::Ok);
        QWidget owner;
        FormHolder<frmManage> holder([&owner] { return new frmManage(&owner); });
        showProfileManager(holder, false);
        QVERIFY(dialogs.unexpected().isEmpty());
        QVERIFY(dialogs.last().text.endsWith(QStringLiteral(" in formload for formManage")));
        QVERIFY(holder.isLoaded() && holder.loaded()->isVisible());
        QCOMPARE(holder.loaded()->rowCount(), 0);
        QPointer<frmManage> w = holder.loaded();
        click(w->cmdCLose);
        // Close has to destroy the window; QTRY_VERIFY keeps polling because the deletion may only
        // happen once events run.
        QTRY_VERIFY(w.isNull());
    }
};

CORVALA_TEST_MAIN(TestManage)
#include "tst_manage.moc"
