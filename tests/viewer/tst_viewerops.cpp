// The viewer's pop-up menus driven as a user drives them; every effect is checked on disk and in
// the window's lists.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/AppError.h"
#include "platform/DirListBox.h"
#include "platform/FileListBox.h"
#include "platform/ScreenSize.h"
#include "platform/TempDirectory.h"
#include "viewer/ImageSurface.h"
#include "viewer/ImageViewport.h"
#include "viewer/ImagesPanel.h"
#include "viewer/ThumbnailLoader.h"
#include "viewer/ViewerMenus.h"
#include "viewer/frmPicViewer.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every picture in the scene is 40×30, so a view zoomed to twice its sides is 80×60, which is the
// size saveShownPicture expects in the saved file.
QByteArray bitmap(QColor colour) {
    return ImageFiles::encoded(ImageFiles::picture(40, 30, colour), "bmp");
}

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one. The snapshot's directory entries also get empty content this way, and the tests
// insert directories with {} to match.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window's own report: the command's label, then the error's number and description.
QString reportOf(const char* label, int number) {
    // Five spaces separate the number from the description. For example,
    // reportOf("popFilListRenameFile", 58) gives "popFilListRenameFile\n58     " followed by
    // errorDescription(58).
    return QLatin1String(label) + QLatin1Char('\n') + QString::number(number) + QStringLiteral("     ") +
           errorDescription(number);
}

// A directory "shown" with a.bmp (red), my.pic.bmp (blue) and an empty "sub", a sibling "other",
// and the viewer open on "shown", which is also the working directory.
class Scene {
public:
    // The files are written and the working directory is set before the viewer is built, so its
    // first read of "shown" already lists both pictures and the sub-directory. waitForLot then
    // blocks until the thumbnail loader is idle, so every test starts with the images panel
    // already built.
    Scene() {
        shown = path(QStringLiteral("shown"));
        other = path(QStringLiteral("other"));
        // mkpath creates "shown" and "shown/sub" in one call.
        QDir().mkpath(shown + QStringLiteral("/sub"));
        QDir().mkpath(other);
        ImageFiles::write(shown + QStringLiteral("/a.bmp"), bitmap(Qt::red));
        ImageFiles::write(shown + QStringLiteral("/my.pic.bmp"), bitmap(Qt::blue));
        // The destructor restores the working directory to the system temp path.
        QDir::setCurrent(shown);
        viewer = std::make_unique<frmPicViewer>();
        viewer->show();
        waitForLot();
    }
    // The loader is drained and the viewer destroyed inside the body. m_root is a member, so it is
    // removed only after this body has run, once nothing refers to the tree and the working
    // directory has left it.
    ~Scene() {
        waitForLot();
        viewer.reset();
        QDir::setCurrent(QDir::tempPath());
    }

    // Gives an absolute path below the temporary root, e.g. path("other") is the same directory as
    // the field other.
    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // A click in the file list: selects the file and shows it.
    void click(const QString& name) { viewer->FilList->setListIndex(indexOf(name)); }
    // Selects a file without showing it, so another picture can stay in the viewport.
    void select(const QString& name) {
        // While the blocker lives, the file list emits no signals, so the viewer's handler that
        // shows the clicked file never runs; blocking ends when quiet goes out of scope.
        const QSignalBlocker quiet(viewer->FilList);
        viewer->FilList->setListIndex(indexOf(name));
    }
    // Returns -1 when the name is not listed, which then reaches setListIndex unchanged.
    int indexOf(const QString& name) const {
        for (int i = 0; i < viewer->FilList->ListCount(); ++i) {
            if (viewer->FilList->List(i) == name)
                return i;
        }
        return -1;
    }
    // Commands are found by their objectName among the viewer's children. QVERIFY2 fails the test
    // with the name as its message, but it returns only from this helper, so the caller goes on
    // after a failed lookup.
    void run(const char* action) {
        auto* command = viewer->findChild<QAction*>(QLatin1String(action));
        QVERIFY2(command, action);
        command->trigger();
    }
    // Polls until the thumbnail loader is no longer busy, failing after 10000 ms.
    void waitForLot() { QTRY_VERIFY_WITH_TIMEOUT(!viewer->images->loader->busy(), 10000); }

    // The names come in the file list's own order, so comparisons also check the sorting.
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < viewer->FilList->ListCount(); ++i)
            names << viewer->FilList->List(i);
        return names;
    }
    // The names the images panel was last built from.
    QStringList inPanel() const {
        // Only the file name of each row's FullPath is kept, so the panel compares directly with
        // listed().
        QStringList names;
        for (const ImageRow& row : viewer->images->imageTable().rows())
            names << QFileInfo(row.FullPath).fileName();
        return names;
    }
    // DirList entries are reduced to their last component, so "…/shown/sub" compares as "sub".
    QStringList subDirectories() const {
        QStringList names;
        for (int i = 0; i < viewer->DirList->ListCount(); ++i)
            names << QFileInfo(viewer->DirList->List(i)).fileName();
        return names;
    }
    // Every entry below the root with its content, to show that nothing changed.
    QMap<QString, QByteArray> snapshot() const {
        // Keys are paths relative to the root and values are contents, so two snapshots compare
        // equal only when the same entries hold the same bytes. FollowSymlinks is not set, so a
        // link such as "alias" is a single entry and the files behind it are not walked a second
        // time.
        QMap<QString, QByteArray> entries;
        QDirIterator it(m_root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            entries.insert(QDir(m_root.path()).relativeFilePath(entry), contentOf(entry));
        }
        return entries;
    }

    // Queues the answers of a script, in order: "file:<path below the root>" (empty for Cancel),
    // "in:<text>" (%1 for the root; empty for an empty answer), "ok", "yes", "no".
    void play(ScriptedDialogs& dialogs, const QStringList& script) const {
        // "file:" alone is exactly 5 characters and queues a null string, which stands for Cancel.
        // Any word other than "yes" or "no" queues Ok, "ok" included.
        for (const QString& step : script) {
            if (step.startsWith(QLatin1String("file:")))
                dialogs.answerFile(step.size() == 5 ? QString() : path(step.mid(5)));
            else if (step.startsWith(QLatin1String("in:")))
                dialogs.answerInput(rooted(step.mid(3)));
            else
                dialogs.answer(step == QLatin1String("yes")  ? MsgAnswer::Yes
                               : step == QLatin1String("no") ? MsgAnswer::No
                                                             : MsgAnswer::Ok);
        }
    }
    // The list is taken by value, so each text can be rewritten in place and the copy returned.
    QStringList rooted(QStringList texts) const {
        for (QString& text : texts)
            text = rooted(text);
        return texts;
    }
    QString rooted(const QString& text) const {
        // Only texts holding "%1" go through arg; e.g. "in:%1/shown/made" becomes the absolute
        // path of shown/made, and any other text is returned unchanged.
        return text.contains(QLatin1String("%1")) ? text.arg(m_root.path()) : text;
    }

private:
    // Members are destroyed in reverse order of declaration, so viewer goes before m_root and the
    // directory tree outlives the window.
    QTemporaryDir m_root;

public:
    // shown and other hold absolute paths, set from m_root in the constructor.
    QString shown;
    QString other;
    std::unique_ptr<frmPicViewer> viewer;
};

// The texts of the message boxes shown, and whatever went off the script.
QStringList messagesAnd(const ScriptedDialogs& dialogs) {
    // A script that goes wrong still fails the comparison with the expected messages. For example,
    // a script of "yes" and "ok" where only the question is asked yields the message texts plus
    // "answers not asked for: 1".
    QStringList texts = dialogs.messageTexts();
    if (!dialogs.unexpected().isEmpty())
        texts << QStringLiteral("unexpected: ") + dialogs.unexpected();
    if (dialogs.pendingAnswers() > 0)
        texts << QStringLiteral("answers not asked for: %1").arg(dialogs.pendingAnswers());
    return texts;
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name without that suffix.
class TestViewerOps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test, so the 1024×768 screen size is in force before any viewer window
    // is built.
    void initTestCase() {
        TempDirectory::settle();
        ScreenSize::setOverride(QSize(1024, 768));
    }

    // Destroyed while shown, with the focus in its directory list and a sub-directory highlighted:
    // the list loses the focus in QWidget's destructor, after the window's own part is gone, and
    // that must not reach the window (whose handler would open the highlighted directory).
    void destroyedWhileShownHearsNothingFromItsControls() {
        // The viewer is destroyed by hand here, so this test needs its own care with the Scene's
        // end.
        Scene s;
        DirListBox* list = s.viewer->DirList;
        // The index is looked up by name rather than assumed, so "sub" is highlighted wherever it
        // sorts.
        list->setListIndex(int(s.subDirectories().indexOf(QStringLiteral("sub"))));
        s.viewer->activateWindow();
        list->setFocus();
        // Activation and focus arrive through the event loop, so this waits for them instead of
        // checking at once.
        QTRY_VERIFY(list->hasFocus());
        QSignalSpy changed(list, &DirListBox::Change);
        // Destroying the viewer is the moment under test; any Change emitted now is counted by the
        // spy.
        s.viewer.reset();
        // The count is taken at once, before a new viewer could add signals of its own.
        const qsizetype heard = changed.size();
        // The new viewer is there before the comparison, because a failing QCOMPARE returns at
        // once and the Scene destructor dereferences viewer in waitForLot.
        s.viewer = std::make_unique<frmPicViewer>(); // for the scene's own end
        QCOMPARE(heard, 0);
    }

    void menusOpenOnARightRelease() {
        ScriptedDialogs dialogs;
        Scene s;
        // The menus are reached through the viewer's menus object; their actions are triggered in
        // other tests by objectName.
        ViewerMenus& m = *s.viewer->menus;
        // Each entry pairs objectName with its label, so one list checks both the name used by
        // run() and the text shown, "&" mnemonics and all.
        const auto items = [](QMenu* menu) {
            QStringList texts;
            for (QAction* action : menu->actions())
                texts << action->objectName() + QLatin1Char('=') + action->text();
            return texts;
        };
        QCOMPARE(items(m.popFilList), (QStringList{"popFilListRenameFile=&Rename file (within same dir)",
                                                   "PopFilListSaveFile=&Save file (i.e. make a copy)",
                                                   "PopFilListMoveFile=&Move file (to a different dir)",
                                                   "popFilListDeleteFile=&Delete file"}));
        QCOMPARE(items(m.popPicView), (QStringList{"popPicViewRenameFile=&Rename file (within same dir)",
                                                   "PopPicviewSaveFile=&Save file (i.e. make a copy)",
                                                   "PopPicviewMoveFile=&Move file (to a different dir)",
                                                   "popPicViewDeleteFile=&Delete file"}));
        QCOMPARE(items(m.popDirList), (QStringList{"popDirListCreateDir=&Create directory",
                                                   "popDirListRenameDir=&Rename directory",
                                                   "popDirListDeleteDir=&Delete directory"}));

        // Press and release go to the same point, so whatever the control does on a right click
        // happens on the release.
        const auto rightClick = [](QWidget* control, QPoint at) {
            QTest::mousePress(control, Qt::RightButton, {}, at);
            QTest::mouseRelease(control, Qt::RightButton, {}, at);
        };
        // The viewport offers its commands only while it shows a picture.
        rightClick(s.viewer->viewport->picViewZ, QPoint(20, 20));
        QVERIFY(!m.popPicView->isVisible());
        // Showing a.bmp is what makes the viewport's commands available for the next click.
        s.click(QStringLiteral("a.bmp"));
        rightClick(s.viewer->viewport->picViewX, QPoint(5, 5));
        // The menu pops up through the event loop, hence the waiting check.
        QTRY_VERIFY(m.popPicView->isVisible());
        // Hiding the menu lets the next check start with no menu open.
        m.popPicView->hide();

        // A right click on another file opens the menu but leaves the selection on the shown file.
        QListWidget* files = s.viewer->FilList;
        // visualItemRect is in viewport coordinates, which is why the click below goes to
        // files->viewport() rather than to the list itself.
        const QPoint onSecond =
            files->visualItemRect(files->item(s.indexOf(QStringLiteral("my.pic.bmp")))).center();
        rightClick(files->viewport(), onSecond);
        QTRY_VERIFY(m.popFilList->isVisible());
        m.popFilList->hide();
        // After the right click on my.pic.bmp, the selection and the shown file must still be
        // a.bmp.
        QCOMPARE(s.viewer->FilList->FileName(), QStringLiteral("a.bmp"));

        // A point near the top-left of the directory list's viewport.
        rightClick(s.viewer->DirList->viewport(), QPoint(10, 10));
        QTRY_VERIFY(m.popDirList->isVisible());
        m.popDirList->hide();
        // The right click opens the menu without highlighting any directory.
        QCOMPARE(s.viewer->DirList->ListIndex(), -1);
        // Opening menus alone must raise no dialog.
        QCOMPARE(messagesAnd(dialogs), QStringList());
    }

    // Gives eight rows, two for each of the four file-list commands: one with an empty list and
    // one with files listed but none selected.
    void fileListCommandsNeedASelectedFile_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QString>("message");
        for (const char* action :
             {"popFilListRenameFile", "PopFilListSaveFile", "PopFilListMoveFile", "popFilListDeleteFile"}) {
            QTest::addRow("%s, empty list", action) << action << true << "No file in current dir";
            QTest::addRow("%s, nothing selected", action) << action << false << "No file selected yet";
        }
    }
    // The Scene never clicks a file, so nothing is selected in either row.
    void fileListCommandsNeedASelectedFile() {
        QFETCH(QString, action);
        QFETCH(bool, emptyList);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        Scene s;
        // The scene holds only .bmp files, so switching the pattern to "*.gif" leaves the file
        // list empty.
        if (emptyList)
            s.viewer->cboPattern->setCurrentIndex(s.viewer->cboPattern->findText(QStringLiteral("*.gif")));
        // Taken after the pattern change, so only the command itself can make the later snapshot
        // differ.
        const auto before = s.snapshot();
        // A single Ok for the one message box; an extra prompt or a missing one shows up through
        // messagesAnd.
        dialogs.answer(MsgAnswer::Ok);
        s.run(qPrintable(action));
        // Exactly the one refusal message, and nothing else asked.
        QCOMPARE(messagesAnd(dialogs), QStringList{message});
        // A refused command must leave every file and directory as it was.
        QCOMPARE(s.snapshot(), before);
    }

    // In every row but the first, the file being renamed is also the one in the viewport.
    void renameFile_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shownFirst");
        QTest::addColumn<QString>("selected"); // the file-list selection, when not the shown file
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("filesAfter");
        // True when the rename must clear the viewport, which happens only when the shown file
        // itself gets a new name.
        QTest::addColumn<bool>("viewportEmptied");
        const QString list = QStringLiteral("popFilListRenameFile");
        // a.bmp is shown while my.pic.bmp is selected quietly, so the rename hits the selection
        // and the viewport keeps a.bmp.
        QTest::newRow("another file: the shown one stays, lists follow")
            << list << "a.bmp"
            << "my.pic.bmp" << QStringList{"in:c.bmp"} << QStringList() << QStringList{"a.bmp", "c.bmp"}
            << false;
        QTest::newRow("the shown file from the list")
            << list << "my.pic.bmp"
            << "" << QStringList{"in:z.bmp"} << QStringList() << QStringList{"a.bmp", "z.bmp"} << true;
        QTest::newRow("the shown file from the viewport")
            << "popPicViewRenameFile"
            << "my.pic.bmp"
            << "" << QStringList{"in:z.bmp"} << QStringList() << QStringList{"a.bmp", "z.bmp"} << true;
        // "sub/z.bmp" is refused with a message, Ok closes it, and the second answer "z.bmp" is
        // taken.
        QTest::newRow("a separator is refused and the name asked again")
            << list << "my.pic.bmp"
            << "" << QStringList{"in:sub/z.bmp", "ok", "in:z.bmp"}
            << QStringList{"Rename file within same directory only"} << QStringList{"a.bmp", "z.bmp"} << true;
        // a.bmp already exists, so a report with error 58 from the command is expected and both
        // files keep their names.
        QTest::newRow("an existing name is refused")
            << list << "my.pic.bmp"
            << "" << QStringList{"in:a.bmp", "ok"} << QStringList{reportOf("popFilListRenameFile", 58)}
            << QStringList{"a.bmp", "my.pic.bmp"} << false;
        // An empty answer ends the command silently, with no message and no change.
        QTest::newRow("an empty answer changes nothing")
            << list << "my.pic.bmp"
            << "" << QStringList{"in:"} << QStringList() << QStringList{"a.bmp", "my.pic.bmp"} << false;
    }
    void renameFile() {
        QFETCH(QString, action);
        QFETCH(QString, shownFirst);
        QFETCH(QString, selected);
        QFETCH(QStringList, script);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, filesAfter);
        QFETCH(bool, viewportEmptied);
        ScriptedDialogs dialogs;
        Scene s;
        s.click(shownFirst);
        if (!selected.isEmpty())
            s.select(selected);
        // The command acts on the selection when one was made apart from the shown file, and
        // otherwise on the shown file.
        const QString renamed = selected.isEmpty() ? shownFirst : selected;
        // The bytes are taken now so the renamed file can later be shown to hold the same content.
        const QByteArray content = contentOf(s.shown + QLatin1Char('/') + renamed);
        s.play(dialogs, script);
        // The script was queued before the command ran, so each dialog takes its answer in order.
        s.run(qPrintable(action));

        QCOMPARE(messagesAnd(dialogs), messages);
        // Every input prompt is checked, including the repeated one in the separator row.
        for (const Prompt& prompt : dialogs.prompts()) {
            if (prompt.kind != Prompt::Kind::Input)
                continue;
            QCOMPARE(prompt.text, QStringLiteral("Type new name including ext"));
            QCOMPARE(prompt.title, QStringLiteral("Rename file"));
            QCOMPARE(prompt.defaultText, renamed); // the whole name, extension and all
        }
        QCOMPARE(QDir(s.shown).entryList(QDir::Files, QDir::Name), filesAfter);
        // The separator row must not have created the file under "sub".
        QVERIFY(!QFileInfo::exists(s.shown + QStringLiteral("/sub/z.bmp")));
        // When the old name survives, its own content is checked; otherwise the new name is the
        // last entry of the sorted filesAfter, e.g. "z.bmp" in {"a.bmp", "z.bmp"} and "c.bmp" in
        // {"a.bmp", "c.bmp"}.
        const QString now = filesAfter.contains(renamed) ? renamed : filesAfter.last();
        QCOMPARE(contentOf(s.shown + QLatin1Char('/') + now), content);
        QCOMPARE(s.listed(), filesAfter);
        // The panel is rebuilt from the same names as the list.
        QCOMPARE(s.inPanel(), filesAfter);
        QCOMPARE(s.viewer->state.CurPicFile.isEmpty(), viewportEmptied);
        // When the viewport is kept, it must still point at the originally shown file by its full
        // path.
        if (!viewportEmptied)
            QCOMPARE(s.viewer->state.CurPicFile, s.shown + QLatin1Char('/') + shownFirst);
    }

    void copyFile_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("written"); // below the root; empty when nothing is written
        // %1 is replaced by the root through rooted(), since the message holds the absolute
        // directory path.
        const QString missing = QStringLiteral("Dir %1/shown/made/ does not exist\nCreate it?");
        // Saving a.bmp onto itself writes nothing and raises no message.
        QTest::newRow("the same name") << QStringList{"file:shown/a.bmp"} << QStringList() << "";
        // "alias" links to "shown", so this name reaches the very same file through another path,
        // and nothing is written.
        QTest::newRow("the same file through a linked directory")
            << QStringList{"file:alias/a.bmp"} << QStringList() << "";
        // "c" has no suffix, so ".bmp" is added.
        QTest::newRow("the same directory, a name without suffix")
            << QStringList{"file:shown/c"} << QStringList() << "shown/c.bmp";
        QTest::newRow("another directory")
            << QStringList{"file:other/a.bmp"} << QStringList() << "other/a.bmp";
        // No to creating the missing directory ends the command with nothing written.
        QTest::newRow("a missing directory, No")
            << QStringList{"file:shown/made/a.bmp", "no"} << QStringList{missing} << "";
        QTest::newRow("a missing directory, Yes")
            << QStringList{"file:shown/made/a.bmp", "yes"} << QStringList{missing} << "shown/made/a.bmp";
        // A null answer to the file dialog is Cancel.
        QTest::newRow("cancel") << QStringList{"file:"} << QStringList() << "";
    }
    void copyFile() {
        QFETCH(QStringList, script);
        QFETCH(QStringList, messages);
        QFETCH(QString, written);
        ScriptedDialogs dialogs;
        Scene s;
        // The link is made in the root, not inside "shown", so the viewer's lists never see it.
        QVERIFY(QFile::link(s.shown, s.path(QStringLiteral("alias"))));
        s.click(QStringLiteral("a.bmp"));
        const QByteArray content = contentOf(s.shown + QStringLiteral("/a.bmp"));
        // The expected tree is the current one plus the new file; a created "made" directory is
        // added with empty content, which is how snapshot records directories.
        auto expected = s.snapshot();
        if (!written.isEmpty()) {
            if (written.startsWith(QLatin1String("shown/made/")))
                expected.insert(QStringLiteral("shown/made"), {});
            expected.insert(written, content);
        }
        s.play(dialogs, script);
        s.run("PopFilListSaveFile");

        QCOMPARE(messagesAnd(dialogs), s.rooted(messages));
        // The first prompt is the save dialog, which every row asks before anything else.
        const SaveFileOptions& asked = dialogs.prompts().first().save;
        QCOMPARE(asked.fileName, s.shown + QStringLiteral("/a.bmp"));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("bmp"));
        QVERIFY(asked.confirmOverwrite);
        // The filters are checked in their order.
        QCOMPARE(asked.filters, (QStringList{"(*.bmp)", "(*.ico)", "(*.*)"}));
        QCOMPARE(s.snapshot(), expected);
        // The link must still be a link after the command, not replaced by a copied directory or
        // file.
        QVERIFY(QFileInfo(s.path(QStringLiteral("alias"))).isSymLink());
        // Only a new file in the shown directory changes its lists and empties the viewport.
        const bool here = written == QLatin1String("shown/c.bmp");
        const QStringList listedAfter =
            here ? QStringList{"a.bmp", "c.bmp", "my.pic.bmp"} : QStringList{"a.bmp", "my.pic.bmp"};
        QCOMPARE(s.listed(), listedAfter);
        QCOMPARE(s.inPanel(), s.listed());
        // Only a new file in the shown directory clears the viewport.
        QCOMPARE(s.viewer->state.CurPicFile.isEmpty(), here);
        // "made" appears in the directory list only when it was created inside "shown".
        QCOMPARE(s.subDirectories().contains(QStringLiteral("made")),
                 written.startsWith(QLatin1String("shown/made/")));
    }

    void moveFile_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("destination"); // below the root; empty when nothing moves
        const QString list = QStringLiteral("PopFilListMoveFile");
        const QString missing = QStringLiteral("Directory \n%1/other/made/ does not exist\nCreate it?");
        // The refusal is dismissed with Ok, and the second file dialog is cancelled with "file:".
        QTest::newRow("the same directory is refused, then cancel")
            << list << QStringList{"file:shown/c.bmp", "ok", "file:"}
            << QStringList{"Cannot move to the same directory"} << "";
        // "alias/c.bmp" is in "shown" under another path, so it is refused the same way.
        QTest::newRow("the same directory through a link is refused")
            << list << QStringList{"file:alias/c.bmp", "ok", "file:"}
            << QStringList{"Cannot move to the same directory"} << "";
        QTest::newRow("another directory")
            << list << QStringList{"file:other/a.bmp"} << QStringList() << "other/a.bmp";
        // old.bmp is replaced; expected.insert overwrites its snapshot entry with a.bmp's content.
        QTest::newRow("onto an existing file")
            << list << QStringList{"file:other/old.bmp"} << QStringList() << "other/old.bmp";
        QTest::newRow("a missing directory, Yes") << list << QStringList{"file:other/made/a.bmp", "yes"}
                                                  << QStringList{missing} << "other/made/a.bmp";
        QTest::newRow("a missing directory, No")
            << list << QStringList{"file:other/made/a.bmp", "no"} << QStringList{missing} << "";
        // From the viewport the dialog gets no suggested file name; see the fileName check in
        // moveFile.
        QTest::newRow("from the viewport")
            << "PopPicviewMoveFile" << QStringList{"file:other/a.bmp"} << QStringList() << "other/a.bmp";
    }
    void moveFile() {
        QFETCH(QString, action);
        QFETCH(QStringList, script);
        QFETCH(QStringList, messages);
        QFETCH(QString, destination);
        ScriptedDialogs dialogs;
        Scene s;
        QVERIFY(QFile::link(s.shown, s.path(QStringLiteral("alias"))));
        // old.bmp holds three bytes that are not a picture; it is only there to be overwritten.
        ImageFiles::write(s.other + QStringLiteral("/old.bmp"), "old");
        s.click(QStringLiteral("a.bmp"));
        const QString source = s.shown + QStringLiteral("/a.bmp");
        const QByteArray content = contentOf(source);
        auto expected = s.snapshot();
        if (!destination.isEmpty()) {
            // A move takes the source out of "shown" in the expected tree as well as adding the
            // destination.
            expected.remove(QStringLiteral("shown/a.bmp"));
            if (destination.startsWith(QLatin1String("other/made/")))
                expected.insert(QStringLiteral("other/made"), {});
            expected.insert(destination, content);
        }
        s.play(dialogs, script);
        s.run(qPrintable(action));

        QCOMPARE(messagesAnd(dialogs), s.rooted(messages));
        const SaveFileOptions& asked = dialogs.prompts().first().save;
        // The list command suggests the source path, while the viewport command suggests nothing.
        QCOMPARE(asked.fileName, action == QLatin1String("PopFilListMoveFile") ? source : QString());
        QVERIFY(asked.defaultSuffix.isEmpty());
        QVERIFY(asked.confirmOverwrite); // a file in the way is replaced only after the dialog asked
        QCOMPARE(s.snapshot(), expected);
        const bool moved = !destination.isEmpty();
        const QStringList listedAfter =
            moved ? QStringList{"my.pic.bmp"} : QStringList{"a.bmp", "my.pic.bmp"};
        QCOMPARE(s.listed(), listedAfter);
        QCOMPARE(s.inPanel(), s.listed());
        QCOMPARE(s.viewer->state.CurPicFile.isEmpty(), moved);
    }

    void deleteFile_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("deleted");
        const QString list = QStringLiteral("popFilListDeleteFile");
        // From the list the question names only the file and ends with a newline; from the
        // viewport it gives the full path.
        QTest::newRow("from the list, Yes")
            << list << QStringList{"yes"} << false << QStringList{"Sure to delete a.bmp\n"} << true;
        QTest::newRow("from the list, No")
            << list << QStringList{"no"} << false << QStringList{"Sure to delete a.bmp\n"} << false;
        QTest::newRow("from the viewport, Yes") << "popPicViewDeleteFile" << QStringList{"yes"} << false
                                                << QStringList{"Sure to delete %1/shown/a.bmp"} << true;
        // The file keeps existing, and an error box follows the Yes; "ok" closes that box.
        QTest::newRow("a read-only file stays")
            << list << QStringList{"yes", "ok"} << true
            << QStringList{"Sure to delete a.bmp\n",
                           "Error #70 Permission denied occurred in picViewer, while executing "
                           "popFilListDeleteFile_Click."}
            << false;
    }
    void deleteFile() {
        QFETCH(QString, action);
        QFETCH(QStringList, script);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        ScriptedDialogs dialogs;
        Scene s;
        const QString file = s.shown + QStringLiteral("/a.bmp");
        if (readOnly)
            QFile::setPermissions(file, QFile::ReadOwner);
        s.click(QStringLiteral("a.bmp"));
        s.play(dialogs, script);
        s.run(qPrintable(action));

        QCOMPARE(messagesAnd(dialogs), s.rooted(messages));
        // The question is the first prompt in every row.
        QCOMPARE(dialogs.prompts().first().icon, MsgIcon::Question);
        QCOMPARE(dialogs.prompts().first().buttons, MsgButtons::YesNo);
        QCOMPARE(QFileInfo::exists(file), !deleted);
        const QStringList listedAfter =
            deleted ? QStringList{"my.pic.bmp"} : QStringList{"a.bmp", "my.pic.bmp"};
        QCOMPARE(s.listed(), listedAfter);
        QCOMPARE(s.inPanel(), s.listed());
        QCOMPARE(s.viewer->state.CurPicFile.isEmpty(), deleted);
        // The count label tracks the list, e.g. "Files in dir: 1" after a deletion and "Files in
        // dir: 2" otherwise.
        QCOMPARE(s.viewer->lblFilesCount->text(), QStringLiteral("Files in dir: %1").arg(s.listed().size()));
    }

    // The picture is saved as shown (zoomed here to twice its sides), in the format its name asks for.
    void saveShownPicture_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("written"); // below the root; empty when nothing is written
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("zoomed, as a bitmap")
            << QStringList{"file:other/big.bmp"} << QStringList() << "other/big.bmp" << QByteArray("bmp");
        QTest::newRow("zoomed, as a JPEG")
            << QStringList{"file:other/big.jpg"} << QStringList() << "other/big.jpg" << QByteArray("jpeg");
        QTest::newRow("a name without suffix takes .bmp")
            << QStringList{"file:other/big"} << QStringList() << "other/big.bmp" << QByteArray("bmp");
        // GIF cannot be written here, so a report with error 321 follows and nothing is saved.
        QTest::newRow("a format that cannot be written is refused")
            << QStringList{"file:other/big.gif", "ok"} << QStringList{reportOf("popFilListSaveFile", 321)}
            << "" << QByteArray();
        // The three rows that follow name the shown file directly, through the "alias" link and
        // through "..", and in each nothing may be written.
        QTest::newRow("never over the shown file")
            << QStringList{"file:shown/a.bmp"} << QStringList() << "" << QByteArray();
        QTest::newRow("never over the shown file through a linked directory")
            << QStringList{"file:alias/a.bmp"} << QStringList() << "" << QByteArray();
        QTest::newRow("never over the shown file named through ..")
            << QStringList{"file:shown/../shown/a.bmp"} << QStringList() << "" << QByteArray();
        // A suffix in capitals is kept in the name, and the format still follows it.
        QTest::newRow("a suffix in capitals, PNG")
            << QStringList{"file:other/big.PNG"} << QStringList() << "other/big.PNG" << QByteArray("png");
        QTest::newRow("a suffix in capitals, JPG")
            << QStringList{"file:other/x.JPG"} << QStringList() << "other/x.JPG" << QByteArray("jpeg");
        QTest::newRow("into the shown directory: the lists follow")
            << QStringList{"file:shown/big.bmp"} << QStringList() << "shown/big.bmp" << QByteArray("bmp");
        // Yes creates "made", then the save dialog is asked again and the second name is the one
        // written.
        QTest::newRow("a missing directory, Yes: the name is chosen again")
            << QStringList{"file:other/made/x.bmp", "yes", "file:other/made/big.bmp"}
            << QStringList{"Directory \n%1/other/made/ does not exist\nCreate it?"} << "other/made/big.bmp"
            << QByteArray("bmp");
    }
    void saveShownPicture() {
        QFETCH(QStringList, script);
        QFETCH(QStringList, messages);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        ScriptedDialogs dialogs;
        Scene s;
        QVERIFY(QFile::link(s.shown, s.path(QStringLiteral("alias"))));
        s.click(QStringLiteral("a.bmp"));
        QComboBox* zoom = s.viewer->viewport->cboResize;
        // Picks the "+300" zoom entry by its text.
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("+300")));
        // The view must show the picture at twice its sides before it is saved.
        QCOMPARE(s.viewer->viewport->picViewX->image().size(), QSize(80, 60));
        const QByteArray original = contentOf(s.shown + QStringLiteral("/a.bmp"));
        const auto before = s.snapshot();
        s.play(dialogs, script);
        s.run("PopPicviewSaveFile");

        QCOMPARE(messagesAnd(dialogs), s.rooted(messages));
        // The dialog suggests the shown file in every row, even though saving over it is never
        // done.
        QCOMPARE(dialogs.prompts().first().save.fileName, s.shown + QStringLiteral("/a.bmp"));
        // The shown file keeps its bytes in every row.
        QCOMPARE(contentOf(s.shown + QStringLiteral("/a.bmp")), original);
        auto after = s.snapshot();
        // With nothing written, the whole tree is unchanged and the viewport still shows its
        // picture.
        if (written.isEmpty()) {
            QCOMPARE(after, before);
            QVERIFY(!s.viewer->state.CurPicFile.isEmpty());
            return;
        }
        QVERIFY(after.contains(written));
        // The reader names the format from the written file, which is compared with the format
        // column.
        QImageReader saved(s.path(written));
        QCOMPARE(saved.format(), format);
        const QImage picture = saved.read();
        // 80×60 proves the zoomed view was saved rather than the 40×30 file.
        QCOMPARE(picture.size(), QSize(80, 60));
        // The centre pixel is tested with a margin (red above 200) instead of an exact value, so
        // lossy JPEG colours still pass.
        QCOMPARE(QColor(picture.pixel(40, 30)).red() > 200, true);
        // Only a file written into "shown" joins its lists and clears the viewport.
        const bool here = written.startsWith(QLatin1String("shown/"));
        QCOMPARE(s.listed().contains(QStringLiteral("big.bmp")), here);
        QCOMPARE(s.inPanel(), s.listed());
        QCOMPARE(s.viewer->state.CurPicFile.isEmpty(), here);
    }

    // Answers are full paths, written with %1 for the root.
    void createDirectory_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("subDirectories");
        const QString exists = QStringLiteral("Directory already exists/access error");
        QTest::newRow("a new directory")
            << QStringList{"in:%1/shown/made"} << QStringList() << QStringList{"made", "sub"};
        // The first answer names an existing directory, so a message appears and the name is asked
        // once more; "made" is then created.
        QTest::newRow("an existing one: asked once more")
            << QStringList{"in:%1/shown/sub", "ok", "in:%1/shown/made"} << QStringList{exists}
            << QStringList{"made", "sub"};
        // Naming an existing directory a second time gives a report with error 75 instead of a
        // third prompt.
        QTest::newRow("an existing one twice: reported")
            << QStringList{"in:%1/shown/sub", "ok", "in:%1/shown/sub", "ok"}
            << QStringList{exists, reportOf("popDirListCreateDir_click", 75)} << QStringList{"sub"};
        // The parent "none" does not exist, so a report with error 76 follows and nothing is
        // created.
        QTest::newRow("a missing parent: reported")
            << QStringList{"in:%1/shown/none/made", "ok"}
            << QStringList{reportOf("popDirListCreateDir_click", 76)} << QStringList{"sub"};
        QTest::newRow("an empty answer") << QStringList{"in:"} << QStringList() << QStringList{"sub"};
    }
    void createDirectory() {
        QFETCH(QStringList, script);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, subDirectories);
        ScriptedDialogs dialogs;
        Scene s;
        s.play(dialogs, script);
        s.run("popDirListCreateDir");

        QCOMPARE(messagesAnd(dialogs), s.rooted(messages));
        const Prompt& asked = dialogs.prompts().first();
        QCOMPARE(asked.text, QStringLiteral("Type full directory specification:"));
        QCOMPARE(asked.title, QStringLiteral("Create directory"));
        // The suggested answer is the full path of the open directory.
        QCOMPARE(asked.defaultText, s.shown);
        // "made" sorts before "sub", so the disk listing and the list must agree on both content
        // and order.
        QCOMPARE(QDir(s.shown).entryList(QDir::Dirs | QDir::NoDotAndDotDot), subDirectories);
        QCOMPARE(s.subDirectories(), subDirectories);
    }

    void renameDirectory_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("openAfter"); // below "shown"; empty when nothing changed
        // "x/pics" is refused, Ok closes the message, and "pics" is then taken.
        QTest::newRow("a separator is refused and the name asked again")
            << QStringList{"in:x/pics", "ok", "in:pics"}
            << QStringList{"Rename directory within same path only"} << "pics";
        // a.bmp is a file in "shown", so renaming "sub" to it fails with error 58 and nothing
        // moves.
        QTest::newRow("an existing name is refused")
            << QStringList{"in:a.bmp", "ok"} << QStringList{reportOf("popDirListRenameDir_click", 58)} << "";
    }
    void renameDirectory() {
        QFETCH(QStringList, script);
        QFETCH(QStringList, messages);
        QFETCH(QString, openAfter);
        ScriptedDialogs dialogs;
        Scene s;
        // A picture inside "sub" lets the file list prove it followed the renamed directory.
        ImageFiles::write(s.shown + QStringLiteral("/sub/inside.bmp"), bitmap(Qt::green));
        // "sub" is the only sub-directory, so index 0 is always it.
        s.viewer->DirList->setListIndex(0); // "sub" highlighted
        s.play(dialogs, script);
        s.run("popDirListRenameDir");

        QCOMPARE(messagesAnd(dialogs), messages);
        for (const Prompt& prompt : dialogs.prompts()) {
            if (prompt.kind == Prompt::Kind::Input) {
                QCOMPARE(prompt.text, QStringLiteral("Type new name"));
                QCOMPARE(prompt.title, QStringLiteral("Rename directory"));
                QCOMPARE(prompt.defaultText, QStringLiteral("sub"));
            }
        }
        const QString renamed = s.shown + QLatin1Char('/') + openAfter;
        // "sub" remains only when the rename failed.
        QCOMPARE(QFileInfo::exists(s.shown + QStringLiteral("/sub")), openAfter.isEmpty());
        // The refused "x/pics" must have created neither "x" nor anything under it.
        QVERIFY(!QFileInfo::exists(s.shown + QStringLiteral("/x")));
        // After a rename the directory list opens the renamed directory; otherwise it stays on
        // "shown".
        QCOMPARE(s.viewer->DirList->Path(), openAfter.isEmpty() ? s.shown : renamed);
        // The renamed directory is opened, and the file list follows it.
        QCOMPARE(s.viewer->FilList->Path(), s.viewer->DirList->Path());
        const QStringList listedAfter =
            openAfter.isEmpty() ? QStringList{"a.bmp", "my.pic.bmp"} : QStringList{"inside.bmp"};
        QCOMPARE(s.listed(), listedAfter);
    }

    void deleteDirectory_data() {
        QTest::addColumn<QString>("highlighted"); // below "shown"; empty for the open directory
        QTest::addColumn<bool>("withSubDirectory");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("left"); // what stays of the directory; empty when it is gone
        // The question gives the full path, with %1 for the root.
        const QString question = QStringLiteral("Sure to delete %1/shown/sub\nand all its contents?");
        // The same report ends both rows in which a directory stays behind.
        const QString notRemoved = reportOf("popDirListDeleteDir_click", 75);
        // "sub" holds only files here, so it is emptied and removed.
        QTest::newRow("only files: emptied and removed")
            << "sub" << false << QStringList{"yes"} << QStringList{question} << QStringList();
        QTest::newRow("No keeps everything") << "sub" << false << QStringList{"no"} << QStringList{question}
                                             << QStringList{"inside.bmp", "note.txt"};
        // The files go, but "deeper" keeps "sub" from being removed, so the report appears and Ok
        // closes it.
        QTest::newRow("a sub-directory stays, the files go")
            << "sub" << true << QStringList{"yes", "ok"} << QStringList{question, notRemoved}
            << QStringList{"deeper"};
        // With nothing highlighted the command acts on "shown" itself: its files go, while "sub"
        // and "shown" stay.
        QTest::newRow("the open directory, which is the working directory")
            << "" << false << QStringList{"yes", "ok"}
            << QStringList{"Sure to delete %1/shown\nand all its contents?", notRemoved}
            << QStringList{"sub"};
    }
    void deleteDirectory() {
        QFETCH(QString, highlighted);
        QFETCH(bool, withSubDirectory);
        QFETCH(QStringList, script);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, left);
        ScriptedDialogs dialogs;
        Scene s;
        // A picture and a text file, so both kinds of file are shown to go.
        ImageFiles::write(s.shown + QStringLiteral("/sub/inside.bmp"), bitmap(Qt::green));
        ImageFiles::write(s.shown + QStringLiteral("/sub/note.txt"), "note");
        if (withSubDirectory)
            QDir().mkpath(s.shown + QStringLiteral("/sub/deeper"));
        // A picture is shown so the command runs with the viewport in use.
        s.click(QStringLiteral("a.bmp"));
        if (!highlighted.isEmpty())
            s.viewer->DirList->setListIndex(0);
        s.play(dialogs, script);
        s.run("popDirListDeleteDir");

        QCOMPARE(messagesAnd(dialogs), s.rooted(messages));
        QCOMPARE(dialogs.prompts().first().icon, MsgIcon::Question);
        const QString target = highlighted.isEmpty() ? s.shown : s.shown + QStringLiteral("/sub");
        // The target exists exactly when some entry is left in it.
        QCOMPARE(QFileInfo::exists(target), !left.isEmpty());
        if (!left.isEmpty())
            QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), left);
        // The lists show what is on disk: the working directory stays open, emptied or not.
        QCOMPARE(s.viewer->DirList->Path(), s.shown);
        QCOMPARE(s.subDirectories(), QDir(s.shown).entryList(QDir::Dirs | QDir::NoDotAndDotDot));
        // The file list must match the .bmp files actually on disk, in name order.
        QCOMPARE(s.listed(), QDir(s.shown).entryList(QStringList{"*.bmp"}, QDir::Files, QDir::Name));
        QCOMPARE(s.inPanel(), s.listed());
    }

    // Through a link nothing is deleted: neither the files it leads to nor the link.
    void deleteLinkedDirectoryKeepsItsTarget() {
        ScriptedDialogs dialogs;
        Scene s;
        // cleanPath folds the "..", so "elsewhere" is a sibling of "shown" below the root.
        const QString elsewhere = QDir::cleanPath(s.shown + QStringLiteral("/../elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        ImageFiles::write(elsewhere + QStringLiteral("/kept.bmp"), bitmap(Qt::green));
        // The link is placed inside "shown", so it appears as a sub-directory of the open
        // directory.
        QVERIFY(QFile::link(elsewhere, s.shown + QStringLiteral("/linked")));
        // The link was made after the viewer read the directory, so the list is refreshed to show
        // it.
        s.viewer->DirList->Refresh();
        s.viewer->DirList->setListIndex(int(s.subDirectories().indexOf(QStringLiteral("linked"))));
        // Yes to the question, then Ok to the note that nothing was deleted.
        s.play(dialogs, {"yes", "ok"});
        s.run("popDirListDeleteDir");

        QCOMPARE(
            messagesAnd(dialogs),
            s.rooted({"Sure to delete %1/shown/linked\nand all its contents?",
                      "%1/shown/linked is a link to another directory.\nNothing was deleted: the link and "
                      "the directory it leads to stay."}));
        // The link itself must still be there as a link.
        QVERIFY(QFileInfo(s.shown + QStringLiteral("/linked")).isSymLink());
        QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/kept.bmp")));
    }

    // The keys of the viewer's lists, and their effects on disk and in the lists.
    void listKeys_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("effect");
        // Each row pairs a list and a key with the answers, messages and the one effect checked
        // after the key.
        QTest::newRow("files: Enter views the file")
            << "FilList" << int(Qt::Key_Return) << QStringList{} << QStringList{} << "a.bmp shown";
        QTest::newRow("files: Delete asks, then moves to the trash")
            << "FilList" << int(Qt::Key_Delete) << QStringList{"yes"} << QStringList{"Sure to delete a.bmp\n"}
            << "a.bmp trashed";
        QTest::newRow("files: Backspace goes up")
            << "FilList" << int(Qt::Key_Backspace) << QStringList{} << QStringList{} << "up";
        // new.bmp is written just before the key, and the effect is checked without waiting.
        QTest::newRow("files: F5 reads the directory at once")
            << "FilList" << int(Qt::Key_F5) << QStringList{} << QStringList{} << "new.bmp listed";
        QTest::newRow("directories: Backspace goes up")
            << "DirList" << int(Qt::Key_Backspace) << QStringList{} << QStringList{} << "up";
        QTest::newRow("directories: Delete asks for the highlighted one")
            << "DirList" << int(Qt::Key_Delete) << QStringList{"yes"}
            << QStringList{"Sure to delete %1/shown/sub\nand all its contents?"} << "sub gone";
    }
    // The effect names which check runs after the key.
    void listKeys() {
        QFETCH(QString, list);
        QFETCH(int, key);
        QFETCH(QStringList, script);
        QFETCH(QStringList, messages);
        QFETCH(QString, effect);
        ScriptedDialogs dialogs;
        Scene s;
        // Answers are queued before any key, so a question raised by the key finds them.
        s.play(dialogs, script);
        // a.bmp is selected without being shown, so Enter is what must show it.
        s.select(QStringLiteral("a.bmp"));
        // "sub" is highlighted only for the row that deletes a directory.
        if (effect == QLatin1String("sub gone"))
            s.viewer->DirList->setListIndex(0);
        if (effect == QLatin1String("new.bmp listed"))
            ImageFiles::write(s.shown + QStringLiteral("/new.bmp"), bitmap(Qt::green));
        // Files moved to the trash land under XDG_DATA_HOME in "Trash/files", so the count there
        // is taken before the key.
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
        const qsizetype trashedBefore = QDir(trash).entryList(QDir::Files).size();
        // Both lists are plain widgets for focus and keys, hence the casts to a common type.
        QWidget* target = list == QLatin1String("FilList") ? static_cast<QWidget*>(s.viewer->FilList)
                                                           : static_cast<QWidget*>(s.viewer->DirList);
        // The key goes to the widget that has focus, so focus is set first.
        target->setFocus();

        QTest::keyClick(target, Qt::Key(key));

        QCOMPARE(messagesAnd(dialogs), s.rooted(messages));
        if (effect == QLatin1String("a.bmp shown")) {
            QCOMPARE(s.viewer->state.CurPicFile, s.shown + QStringLiteral("/a.bmp"));
        } else if (effect == QLatin1String("a.bmp trashed")) {
            QVERIFY(!QFileInfo::exists(s.shown + QStringLiteral("/a.bmp")));
            // Exactly one more file in the trash shows a.bmp went there and was not simply
            // deleted.
            QCOMPARE(QDir(trash).entryList(QDir::Files).size(), trashedBefore + 1);
            QCOMPARE(s.listed(), QStringList{"my.pic.bmp"});
        } else if (effect == QLatin1String("up")) {
            // Going up opens the root, the parent of "shown", in both lists.
            QCOMPARE(s.viewer->DirList->Path(), QFileInfo(s.shown).absolutePath());
            QCOMPARE(s.viewer->FilList->Path(), QFileInfo(s.shown).absolutePath());
        } else if (effect == QLatin1String("new.bmp listed")) {
            QVERIFY(s.listed().contains(QStringLiteral("new.bmp")));
        } else if (effect == QLatin1String("sub gone")) {
            QVERIFY(!QFileInfo::exists(s.shown + QStringLiteral("/sub")));
        }
    }

    // The lists follow the disk: a file made by another program shows, with the count.
    void listsFollowTheDisk() {
        ScriptedDialogs dialogs;
        Scene s;
        // A name with a space, written with no command of the viewer involved.
        ImageFiles::write(s.shown + QStringLiteral("/made elsewhere.bmp"), bitmap(Qt::green));
        // The list catches up on its own, so this waits for it.
        QTRY_VERIFY(s.listed().contains(QStringLiteral("made elsewhere.bmp")));
        // Three files now: a.bmp, my.pic.bmp and "made elsewhere.bmp".
        QTRY_COMPARE(s.viewer->lblFilesCount->text(), QStringLiteral("Files in dir: 3"));
        QDir(s.shown).mkdir(QStringLiteral("new folder"));
        // "new folder" sorts before "sub".
        QTRY_COMPARE(s.subDirectories(), (QStringList{"new folder", "sub"}));
        // Following the disk must not raise any dialog.
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // Escape does what "Exit" does: the window unloads.
    void escapeExits() {
        ScriptedDialogs dialogs;
        Scene s;
        // The spy counts how often the unloaded signal is emitted.
        QSignalSpy unloaded(s.viewer.get(), &frmPicViewer::unloaded);
        // Escape is sent to the file list, not to the window, so the key must reach the window
        // through the list.
        QTest::keyClick(s.viewer->FilList, Qt::Key_Escape);
        // Exactly one unload, right after the key.
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(!s.viewer->isVisible());
    }
};

CORVALA_TEST_MAIN(TestViewerOps)
#include "tst_viewerops.moc"
