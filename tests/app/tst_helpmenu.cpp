/*
 * Drives the Help menu of a freshly built main window and checks what each item produces. The help
 * item should open the report viewer with the help text formatted, or show a scripted error when
 * the resource directory holds no help file. The home page item should hand its address to a
 * recording launcher, and the contact item should show a message box. The About box and its System
 * Info button are checked as well. init removes the settings file and builds a new window before
 * each test. cleanup closes any loaded report viewer and waits until its holder reports it
 * unloaded before the window is destroyed. Message boxes are answered and recorded by
 * ScriptedDialogs, and launches are recorded by RecordingLauncher, whose urls and starts lists the
 * tests read.
 */
#include "RecordingLauncher.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/help/HelpCommands.h"
#include "app/help/frmAbout.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/ReportViewer.h"
#include "catalog/frmReport.h"
#include "platform/Settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

// Registering Launcher::Result as a metatype lets homePage_data put it in a QTest data column and
// QFETCH read it back.
Q_DECLARE_METATYPE(Launcher::Result)

namespace {
// Sets an environment variable for one scope.
class ScopedVariable {
public:
    // The constructor records whether the variable was set and its old value before overwriting
    // it. The destructor can then restore the earlier state exactly, so a variable that was unset
    // is unset again rather than left set to an empty value.
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // This is kept as a raw pointer, so the name must outlive the object; every use in this file
    // passes a string literal.
    const char* m_name;
    // This flag tells an unset variable apart from one set to an empty value, which qgetenv alone
    // cannot do.
    bool m_had;
    QByteArray m_old;
};
} // namespace

// Each private slot runs as one test. A slot ending in _data supplies the rows for the slot of the
// same name without the suffix.
class TestHelpMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void helpShowsTheHelpFileFormatted();
    void missingHelpFileIsReported();
    void homePage_data();
    void homePage();
    void contactInfoNamesTheConfiguredAddresses();
    void aboutBoxTextsAndButtons();
    void systemInfo_data();
    void systemInfo();

private:
    // init rebuilds the window before every test and cleanup destroys it, so no menu or dialog
    // state carries over from one test to the next.
    std::unique_ptr<frmMain> m_main;
};

void TestHelpMenu::init() {
    // Removing the settings file makes every test start from default settings; homePage relies on
    // this when it expects the default home page address.
    QFile::remove(Settings::filePath());
    m_main = std::make_unique<frmMain>();
}

void TestHelpMenu::cleanup() {
    // The report viewer is reached through its own holder rather than as a child of the main
    // window, so it is closed here explicitly.
    if (frmReport* viewer = ReportViewer::holder().loaded())
        viewer->close();
    // QTRY_VERIFY keeps processing events until the holder reports nothing loaded, so the next
    // test cannot pick up this test's viewer.
    QTRY_VERIFY(!ReportViewer::holder().isLoaded());
    m_main.reset();
}

void TestHelpMenu::helpShowsTheHelpFileFormatted() {
    QVERIFY(m_main->mnuhelp->isEnabled());
    m_main->mnuhelp->trigger();
    frmReport* viewer = ReportViewer::holder().loaded();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Report Viewer"));
    // The plain text drops all formatting. It is searched for the topics, and the heading's
    // formatting is read from the document below.
    const QString text = viewer->rtfText->toPlainText();
    // Every window of the program is explained, and no markup shows through.
    for (const char* topic :
         {"Quick Connect", "Options", "Manage Server Profiles", "View As WebPage", "Delete selected file",
          "Enter FTP Mode", "Make New Directory", "Catalog This Server", "Search Database For Photo",
          "local photos window", "Local Image Viewer", "Search all Sub-Directories"})
        QVERIFY2(text.contains(QLatin1String(topic)), topic);
    // A backslash or an opening brace in the plain text would mean RTF control words were
    // displayed literally instead of being interpreted.
    QVERIFY(!text.contains(QLatin1Char('\\')) && !text.contains(QLatin1Char('{')));
    // find returns a cursor that selects the first match, so charFormat gives the formatting
    // applied to that heading.
    const QTextCursor heading = viewer->rtfText->document()->find(QStringLiteral("The transfer window"));
    QCOMPARE(heading.charFormat().fontWeight(), int(QFont::Bold));
    QVERIFY(heading.charFormat().fontPointSize() > 12);
}

void TestHelpMenu::missingHelpFileIsReported() {
    QTemporaryDir empty;
    // Pointing the resource directory at an empty temporary folder makes the help file absent; the
    // old value comes back when the test returns.
    ScopedVariable resources("CORVALA_RESOURCE_DIR", empty.path().toLocal8Bit());
    ScriptedDialogs dialogs;
    // One OK answer is queued for the single message box the test expects.
    dialogs.answer(MsgAnswer::Ok);
    m_main->mnuhelp->trigger();
    QCOMPARE(dialogs.messageTexts(),
             QStringList{QStringLiteral(
                 "Error #53 File not found occurred in frmMain, while executing mnuhelp_Click.")});
}

void TestHelpMenu::homePage_data() {
    QTest::addColumn<Launcher::Result>("result");
    QTest::addColumn<QString>("message");
    // A started browser shows no message, so this row's expected text is empty and no answer is
    // queued.
    QTest::newRow("opened") << Launcher::Result::Started << QString();
    QTest::newRow("no browser") << Launcher::Result::NoProgram << QStringLiteral("Could not find a browser");
    QTest::newRow("browser did not start")
        << Launcher::Result::Failed << QStringLiteral("Web Page not Opened");
}

void TestHelpMenu::homePage() {
    QFETCH(Launcher::Result, result);
    QFETCH(QString, message);
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    launcher.result = result;
    if (!message.isEmpty())
        dialogs.answer(MsgAnswer::Ok);
    // The temp directory is listed before the trigger so the test can show afterwards that opening
    // the home page left nothing behind there.
    const QStringList tempBefore = QDir(qEnvironmentVariable("CORVALA_TEMP_DIR")).entryList(QDir::AllEntries);

    m_main->mnuHomePage->trigger();
    // Because init removed the settings, the launched address must be the HomePage key's default
    // value.
    QCOMPARE(launcher.urls, QList<QUrl>{QUrl(Settings::Keys::HomePage.defaultValue)});
    QCOMPARE(dialogs.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(dialogs.last().title, QStringLiteral("Corvala"));
    // The page is opened by URL; no program is started directly.
    QVERIFY(launcher.starts.isEmpty());
    QCOMPARE(QDir(qEnvironmentVariable("CORVALA_TEMP_DIR")).entryList(QDir::AllEntries), tempBefore);

    // The address is a setting.
    Settings::Keys::HomePage.write(QStringLiteral("https://photos.example.org/start"));
    // The failing rows show their message again on the second trigger, so another answer is queued
    // for it.
    if (!message.isEmpty())
        dialogs.answer(MsgAnswer::Ok);
    m_main->mnuHomePage->trigger();
    // urls has grown by one, and its last entry is the address just written to the setting.
    QCOMPARE(launcher.urls.last(), QUrl(QStringLiteral("https://photos.example.org/start")));
}

void TestHelpMenu::contactInfoNamesTheConfiguredAddresses() {
    // The author value contains markup, and the check below looks for it verbatim in the box text.
    Settings::Keys::Author.write(QStringLiteral("Ann <b>Author</b>"));
    Settings::Keys::SupportEmail.write(QStringLiteral("help@example.org"));
    Settings::Keys::WebSite.write(QStringLiteral("www.example.org"));
    ScriptedDialogs dialogs;
    dialogs.answer(MsgAnswer::Ok);
    m_main->mnuContact->trigger();
    // All the contact details must arrive in exactly one message box.
    QCOMPARE(dialogs.prompts().size(), 1);
    const Prompt& box = dialogs.last();
    QVERIFY2(box.text.contains(QStringLiteral("Ann <b>Author</b>")) &&
                 box.text.contains(QStringLiteral("help@example.org")) &&
                 box.text.contains(QStringLiteral("www.example.org")),
             qPrintable(box.text));
    QCOMPARE(box.icon, MsgIcon::Information);
    QCOMPARE(box.title, QStringLiteral("Corvala"));
}

void TestHelpMenu::aboutBoxTextsAndButtons() {
    Settings::Keys::SupportEmail.write(QStringLiteral("help@example.org"));
    m_main->mnuAbout->trigger();
    // The box is looked up among the main window's children by its object name.
    auto* about = m_main->findChild<frmAbout*>(QStringLiteral("frmAbout"));
    QVERIFY(about && about->isVisible());
    // The box is not modal, so trigger returns while it is still open.
    QVERIFY(!about->isModal());
    QCOMPARE(about->windowTitle(), QStringLiteral("About Corvala"));
    QCOMPARE(about->lblVersion->text(), QStringLiteral("Version 2.0.5"));
    QCOMPARE(about->lblTitle->text(), QStringLiteral("Corvala"));
    QCOMPARE(about->lblDescription->text(), QStringLiteral("Corvala"));
    QCOMPARE(about->cmdSysInfo->text(), QStringLiteral("&System Info..."));
    QVERIFY(about->Label1->text().contains(QStringLiteral("help@example.org")));
    // Plain text format shows the support address exactly as written, with no rich-text
    // interpretation.
    QCOMPARE(about->Label1->textFormat(), Qt::PlainText);
    QVERIFY(!about->lblDisclaimer->text().isEmpty());
    QVERIFY(about->cmdOK->isDefault());

    // OK is the cancel button too: Esc unloads the box, and so does a click on OK.
    QPointer<frmAbout> first = about;
    // QPointer becomes null when the widget is destroyed. Waiting for it to become null shows that
    // Escape deletes the box rather than only hiding it.
    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(first.isNull());
    // The second trigger has to build a fresh box, since the first one is gone.
    m_main->mnuAbout->trigger();
    QPointer<frmAbout> second = m_main->findChild<frmAbout*>(QStringLiteral("frmAbout"));
    QVERIFY(second && second->isVisible());
    QTest::mouseClick(second->cmdOK, Qt::LeftButton);
    QTRY_VERIFY(second.isNull());
}

void TestHelpMenu::systemInfo_data() {
    QTest::addColumn<QString>("tools");
    QTest::addColumn<bool>("found");
    // The tools are listed with semicolons between them. In the second row one name is padded with
    // spaces, and the test expects fake-sysinfo to launch, not second-sysinfo. That shows names
    // are trimmed and the first tool found on PATH wins.
    QTest::newRow("no tool on PATH") << QStringLiteral("corvala-no-such-tool;another-missing-tool") << false;
    QTest::newRow("the first tool found")
        << QStringLiteral("corvala-no-such-tool; fake-sysinfo ;second-sysinfo") << true;
}

void TestHelpMenu::systemInfo() {
    QFETCH(QString, tools);
    QFETCH(bool, found);
    QTemporaryDir bin;
    // Two shell scripts that exit immediately are written and made executable for the owner, so a
    // PATH lookup can find them.
    for (const char* name : {"fake-sysinfo", "second-sysinfo"}) {
        QFile tool(bin.filePath(QLatin1String(name)));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nexit 0\n");
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The temporary bin directory is placed ahead of the existing PATH, joined with ':' as on
    // Unix; the old PATH is restored at the end of the scope.
    ScopedVariable path("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    Settings::Keys::SysInfoTools.write(tools);
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    // Only the row where no tool is found expects a message box.
    if (!found)
        dialogs.answer(MsgAnswer::Ok);

    m_main->mnuAbout->trigger();
    auto* about = m_main->findChild<frmAbout*>(QStringLiteral("frmAbout"));
    QVERIFY(about);
    QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
    if (found) {
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts.first().program, bin.filePath(QStringLiteral("fake-sysinfo")));
        QVERIFY(dialogs.messageTexts().isEmpty());
    } else {
        QVERIFY(launcher.starts.isEmpty());
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral("System Information Is Unavailable At This Time")});
    }
    // In both rows the About box stays open after System Info. It is closed here by hand.
    QVERIFY(about->isVisible());
    about->close();
}

CORVALA_TEST_MAIN(TestHelpMenu)
#include "tst_helpmenu.moc"
