/*
 * Exercises the platform helpers: the error report text and the guarded call that shows it, the
 * error-number table, a sleep that keeps events running, the close-button switch, twip conversions
 * and the private temporary directory. The temp-directory tests follow one order: remove the
 * settings file or write a TempDir entry, call TempDirectory::settle, then compare the returned
 * path with what the TempDir and MadeDir keys hold and inspect the directory with lstat, so a
 * symbolic link is seen as itself. ScriptedDialogs replaces message boxes, answering prompts from
 * the queue filled by answer and recording each one shown.
 */
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Settings.h"
#include "platform/SystemUtils.h"
#include "platform/TempDirectory.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

class SystemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorReportIsExact() {
        QCOMPARE(errorReportText(13, QStringLiteral("Type mismatch"), QStringLiteral("frmMain"),
                                 QStringLiteral("Form_Load")),
                 QStringLiteral("Error #13 Type mismatch occurred in frmMain, while executing Form_Load."));

        // One Ok answer is queued for the single report the guarded call is expected to show.
        ScriptedDialogs dialogs;
        dialogs.answer(MsgAnswer::Ok);
        // guarded catches the thrown AppError, reports it with the form and procedure names, and
        // returns false instead of letting the exception escape.
        const bool ok = guarded(QStringLiteral("frmMain"), QStringLiteral("Form_Resize"),
                                [] { throw AppError(ErrorNumber::PathNotFound); });
        QVERIFY(!ok);
        QCOMPARE(dialogs.prompts().size(), 1);
        const Prompt& p = dialogs.last();
        QCOMPARE(p.text, QStringLiteral(
                             "Error #76 Path not found occurred in frmMain, while executing Form_Resize."));
        QCOMPARE(p.title, QStringLiteral("Corvala"));
        QCOMPARE(p.buttons, MsgButtons::Ok);
        // The report is a plain Ok box without an icon, under the program's fixed title.
        QCOMPARE(p.icon, MsgIcon::None);
    }

    void errorTable() {
        QCOMPARE(AppError(6).description(), QStringLiteral("Overflow"));
        QCOMPARE(AppError(53).description(), QStringLiteral("File not found"));
        QCOMPARE(AppError(75).description(), QStringLiteral("Path/File access error"));
        QCOMPARE(AppError(35764).description(), QStringLiteral("Still executing last request"));
        // A description given with the number replaces the table's text; a bad_alloc passed
        // through toAppError comes out as number 7.
        QCOMPARE(AppError(35754, QStringLiteral("own words")).description(), QStringLiteral("own words"));
        QCOMPARE(toAppError(std::make_exception_ptr(std::bad_alloc())).number(), 7);
    }

    // A 100 ms timer has to fire at least five times during sleep(1), showing the wait keeps the
    // event loop turning rather than blocking, and at least 1000 ms must pass.
    void sleepLastsAndKeepsEventsRunning() {
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(100);
        QElapsedTimer clock;
        clock.start();
        sleep(1);
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(ticks >= 5);
    }

    void closeButtonSwitch() {
        QWidget window;
        window.show();
        // A null window gives -1; a real window gives 0 whether or not its close hint was already
        // cleared.
        QCOMPARE(EnableCloseButton(nullptr, false), -1);
        QCOMPARE(EnableCloseButton(&window, false), 0);
        QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(EnableCloseButton(&window, false), 0); // nothing left to disable
        QVERIFY(window.isVisible());

        // With the button disabled, close() is refused until allowClose lifts the block.
        QVERIFY(!window.close()); // a close request from the window manager is ignored
        QVERIFY(window.isVisible());

        allowClose(&window);
        QVERIFY(window.close());

        // A window whose button is turned off and then back on closes normally.
        QWidget other;
        QCOMPARE(EnableCloseButton(&other, false), 0);
        QCOMPARE(EnableCloseButton(&other, true), 0);
        QVERIFY(other.close());
    }

    void twipsAtTheScreensResolution() {
        // At 96 logical dpi a pixel is 1440 / 96 = 15 twips, so 9930 twips is 9930 / 15 = 662
        // pixels; at other resolutions only the 123-pixel round trip is checked.
        QCOMPARE(Twips::perPixelX(), 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX());
        QCOMPARE(Twips::toPixelsX(Twips::fromPixelsX(123)), 123);
        if (QGuiApplication::primaryScreen()->logicalDotsPerInchX() == 96)
            QCOMPARE(Twips::toPixelsX(9930), 662);
    }

    // With no settings file, settle must choose a directory under the temp variable, save it as
    // TempDir, leave MadeDir at NO, end the path in a slash and keep spaces out of it.
    void tempDirectoryIsPrivateAndSettledOnce() {
        QFile::remove(Settings::filePath());
        const QString dir = TempDirectory::settle();
        QVERIFY(dir.endsWith(QLatin1Char('/')));
        QVERIFY(!dir.contains(QLatin1Char(' ')));
        QVERIFY(dir.startsWith(qEnvironmentVariable("CORVALA_TEMP_DIR")));
        QCOMPARE(Settings::Keys::TempDir.read(), dir);
        QCOMPARE(Settings::Keys::MadeDir.read(), QStringLiteral("NO"));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(dir).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        // Only the permission bits are compared, so 0700 means owner-only access.
        QCOMPARE(st.st_mode & 0777, 0700u);

        // A saved directory that passes the checks stays as it is.
        QCOMPARE(TempDirectory::settle(), dir);
    }

    // What another local user or the system's cleaning may have left under the saved name.
    void savedTempDirectoryIsCheckedAtEveryStart_data() {
        // keptName says whether settle may keep the saved path: a removed directory or one left
        // 0777 is made private again under the same name, while a link, another user's directory,
        // a plain file or a missing parent make it choose another path.
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("keptName");
        QTest::newRow("removed by the system's cleaning") << "removed" << true;
        QTest::newRow("our directory left open as 0777") << "open" << true;
        QTest::newRow("a symbolic link to another directory") << "link" << false;
        QTest::newRow("another user's directory") << "foreign" << false;
        QTest::newRow("a plain file") << "file" << false;
        QTest::newRow("its parent gone too") << "parentGone" << false;
    }

    void savedTempDirectoryIsCheckedAtEveryStart() {
        QFETCH(QString, left);
        QFETCH(bool, keptName);
        // The base is rebuilt for every row so no earlier row's leftovers change the outcome.
        const QString base = qEnvironmentVariable("CORVALA_TEMP_DIR") + QStringLiteral("/starts/");
        QDir(base).removeRecursively();
        QVERIFY(QDir().mkpath(base));
        QString saved = base + QStringLiteral("corvala-temp/");
        // native names the entry without its trailing slash, for chmod and chown to act on.
        const QByteArray native = QFile::encodeName(base + QStringLiteral("corvala-temp"));
        const QString elsewhere = base + QStringLiteral("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        if (left == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(saved));
            QCOMPARE(::chmod(native.constData(), 0777), 0);
        } else if (left == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, base + QStringLiteral("corvala-temp")));
        } else if (left == QLatin1String("foreign")) {
            // Only root can hand a directory to another uid, so this row is skipped for anyone
            // else.
            if (::geteuid() != 0)
                QSKIP("making another user's directory needs root");
            QVERIFY(QDir().mkpath(saved));
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        } else if (left == QLatin1String("file")) {
            QFile file(base + QStringLiteral("corvala-temp"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (left == QLatin1String("parentGone")) {
            // Only the saved path changes here; nothing is created under gone/.
            saved = base + QStringLiteral("gone/corvala-temp/");
        }
        // This saved value is what settle has to vet before using it.
        Settings::Keys::TempDir.write(saved);

        const QString dir = TempDirectory::settle();
        QCOMPARE(dir == saved, keptName);
        QVERIFY(dir.endsWith(QLatin1Char('/')));
        QCOMPARE(Settings::Keys::TempDir.read(), dir);
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(dir).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        // Whichever path was kept or chosen must be a real directory owned by the running user
        // with owner-only permissions.
        QCOMPARE(st.st_uid, ::getuid());
        QCOMPARE(st.st_mode & 0777, 0700u);
        // elsewhere is the link row's target; anything settle had written through the link would
        // show up there.
        QVERIFY(QDir(elsewhere).isEmpty()); // nothing went through the link
    }

    // A link stands under the page's name: writeFile has to replace the link with a plain file
    // holding the new bytes, and the file it pointed to must keep its own.
    void fileInTheTempDirectoryNeverFollowsAPlantedLink() {
        const QString dir = qEnvironmentVariable("CORVALA_TEMP_DIR") + QStringLiteral("/planted/");
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QString victim = dir + QStringLiteral("victim.txt");
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
        file.close();
        const QString page = dir + QStringLiteral("temp.htm");
        QVERIFY(QFile::link(victim, page));

        QVERIFY(TempDirectory::writeFile(page, "<html>from the server</html>"));
        QVERIFY(!QFileInfo(page).isSymLink());
        QFile written(page);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("<html>from the server</html>"));
        QFile kept(victim);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mine"));

        // Before a download, a link under the download's name goes and its target stays.
        const QString photo = dir + QStringLiteral("temp.jpg");
        QVERIFY(QFile::link(victim, photo));
        // exists follows links, so the isSymLink check is needed as well to see that the link
        // entry itself is gone, while its target stays.
        QVERIFY(TempDirectory::discard(photo));
        QVERIFY(!QFileInfo::exists(photo) && !QFileInfo(photo).isSymLink());
        QVERIFY(QFileInfo::exists(victim));
    }

    // A temp variable whose path holds a space makes settle fall back to temp/ under the data
    // directory; creating that folder records MadeDir YES, and a later start that finds it records
    // NO.
    void tempPathWithASpaceFallsBack() {
        const QByteArray saved = qgetenv("CORVALA_TEMP_DIR");
        const QString spaced = qEnvironmentVariable("CORVALA_DATA_DIR") + QStringLiteral("/../with space");
        QDir().mkpath(spaced);
        qputenv("CORVALA_TEMP_DIR", spaced.toLocal8Bit());
        const QString fallback = qEnvironmentVariable("CORVALA_DATA_DIR") + QStringLiteral("/temp/");
        QDir(fallback).removeRecursively();

        // Without a settings file, settle chooses anew rather than vetting a saved path.
        QFile::remove(Settings::filePath());
        QCOMPARE(TempDirectory::settle(), fallback);
        QCOMPARE(Settings::Keys::MadeDir.read(), QStringLiteral("YES"));

        QFile::remove(Settings::filePath()); // the folder exists now
        QCOMPARE(TempDirectory::settle(), fallback);
        QCOMPARE(Settings::Keys::MadeDir.read(), QStringLiteral("NO"));
        // The variable is put back so later tests see the sandbox's own temp directory.
        qputenv("CORVALA_TEMP_DIR", saved);
    }

    // ensurePrivate must refuse a path that is a symbolic link even when its target is a real
    // directory.
    void symbolicLinkIsNotTakenAsOurDirectory() {
        const QString base = qEnvironmentVariable("CORVALA_TEMP_DIR");
        const QString target = base + QStringLiteral("/elsewhere");
        QDir().mkpath(target);
        const QString link = base + QStringLiteral("/linked");
        QVERIFY(QFile::link(target, link));
        QVERIFY(!TempDirectory::ensurePrivate(link));
    }
};

CORVALA_TEST_MAIN(SystemTest)
#include "tst_system.moc"
