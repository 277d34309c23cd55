// The viewer's search through all sub-directories, driven as a user drives it on real trees.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/DirListBox.h"
#include "platform/ErrorReport.h"
#include "platform/FileListBox.h"
#include "platform/ScreenSize.h"
#include "platform/TempDirectory.h"
#include "viewer/ImageSurface.h"
#include "viewer/ImageViewport.h"
#include "viewer/SearchPanel.h"
#include "viewer/SubdirSearch.h"
#include "viewer/frmPicViewer.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <unistd.h>

namespace {

// Builds a small flat picture encoded as JPEG; its width and height are what the viewport checks
// later read back.
QByteArray jpeg(int width, int height) {
    return ImageFiles::encoded(ImageFiles::picture(width, height, Qt::darkCyan), "jpeg");
}

// Files below a fresh directory: relative path and contents.
QString tree(const QList<std::pair<QString, QByteArray>>& files) {
    // One temporary root is shared by every call and lives until the program ends, so trees from
    // earlier tests stay on disk; the counter gives each call its own "treeN" directory, so no two
    // trees mix files.
    static QTemporaryDir root;
    static int count = 0;
    const QString top = root.filePath(QStringLiteral("tree%1").arg(++count));
    QDir().mkpath(top);
    for (const auto& [path, bytes] : files) {
        // Makes the parent directories first, so nested paths such as "alpha/deep/d.jpg" can be
        // written in one pass.
        QDir().mkpath(QFileInfo(top + QLatin1Char('/') + path).path());
        ImageFiles::write(top + QLatin1Char('/') + path, bytes);
    }
    return top;
}

// Ten sub-directories with one match each.
QString wideTree() {
    // The ten directories s0 to s9 give the walk several directories to enter, so a test can act
    // on the first result and still see the walk unfinished.
    QList<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 10; ++i)
        files.append({QStringLiteral("s%1/one.jpg").arg(i), jpeg(8, 8)});
    return tree(files);
}

// Reads the result list in display order, which the ordering checks depend on.
QStringList found(const frmPicViewer& w) {
    QStringList paths;
    for (int i = 0; i < w.search->lisFilesFound->count(); ++i)
        paths << w.search->lisFilesFound->item(i)->text();
    return paths;
}

// Sets the pattern and clicks Search as a user would; the checks that follow expect the walk to
// have finished when the click returns.
void search(frmPicViewer& w, const QString& pattern) {
    w.search->cboSearchPattern->setCurrentText(pattern);
    QTest::mouseClick(w.search->cmdSearch, Qt::LeftButton);
}

// Runs `action` from the event loop once the walk has listed its first directory, as a user's
// click during the walk would.
void onFirstResult(frmPicViewer& w, std::function<void()> action) {
    // Watches the result model, because its rows are the first sign that the walk has listed a
    // directory.
    auto* model = w.search->lisFilesFound->model();
    // The connection is held in a shared pointer that the lambda captures, so the lambda can
    // disconnect itself.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(model, &QAbstractItemModel::rowsInserted, &w, [connection, action] {
        // Disconnects before anything else, so only the first insertion triggers the action.
        QObject::disconnect(*connection);
        // A zero timer moves the action out of the rowsInserted emission and into the event loop,
        // where it runs only when the walk lets events through.
        QTimer::singleShot(0, action);
    });
}

// The idle layout: directory list, file list and pattern box shown, with the progress label and
// the Stop button hidden.
bool normalLook(const frmPicViewer& w) {
    return w.DirList->isVisible() && w.FilList->isVisible() && w.cboPattern->isVisible() &&
           w.search->lblFoundNum->isVisible() && !w.lblSearchInProgress->isVisible() &&
           !w.search->cmdStopSearch->isVisible();
}

} // namespace

class TestSubdirSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<frmPicViewer> open(const QString& dir) {
        // The viewer starts in the current directory, which these tests compare with the start
        // directory after a search.
        QDir::setCurrent(dir);
        auto w = std::make_unique<frmPicViewer>();
        w->show();
        // Clicks the second mode option before any search, as each test here expects.
        QTest::mouseClick(w->optMode[1], Qt::LeftButton);
        return w;
    }

private Q_SLOTS:
    void initTestCase() {
        TempDirectory::settle();
        // A fixed screen size keeps the layout and visibility checks the same on every machine.
        ScreenSize::setOverride(QSize(1024, 768));
    }

    // The tree checks the match rules: "notes.txt" and "c.png" don't match "*.jpg", ".hidden.jpg"
    // is skipped, and "b.JPG" matches despite its case.
    void searchListsDeepestFirst() {
        ScriptedDialogs dialogs;
        const QString top = tree({{"a.jpg", jpeg(10, 10)},
                                  {"notes.txt", "words"},
                                  {".hidden.jpg", jpeg(10, 10)},
                                  {"alpha/b.JPG", jpeg(20, 10)},
                                  {"alpha/deep/d.jpg", jpeg(30, 10)},
                                  {"Beta/c.jpg", jpeg(40, 10)},
                                  {"Beta/c.png", "not searched"}});
        auto w = open(top);
        search(*w, QStringLiteral("*.jpg"));
        // Sub-directories from the last listed to the first, each before its parent's own files.
        QCOMPARE(found(*w), (QStringList{top + "/Beta/c.jpg", top + "/alpha/deep/d.jpg", top + "/alpha/b.JPG",
                                         top + "/a.jpg"}));
        QCOMPARE(w->search->lblFoundNum->text(), QStringLiteral("Total found: 4"));
        QVERIFY(normalLook(*w));
        // The lists are where they were: the start directory and the view pattern.
        QCOMPARE(w->DirList->Path(), top);
        QCOMPARE(w->FilList->Path(), top);
        QCOMPARE(w->FilList->Pattern(), QStringLiteral("*.bmp"));
        QVERIFY(dialogs.prompts().isEmpty());

        // A second search replaces the results.
        search(*w, QStringLiteral("c.*"));
        QCOMPARE(found(*w), (QStringList{top + "/Beta/c.jpg", top + "/Beta/c.png"}));
        QCOMPARE(w->search->lblFoundNum->text(), QStringLiteral("Total found: 2"));
    }

    void foundPathsShowTheirImage() {
        ScriptedDialogs dialogs;
        const QString top =
            tree({{"a/wide.jpg", jpeg(120, 40)}, {"b/broken.jpg", ImageFiles::corruptJpeg()}});
        auto w = open(top);
        search(*w, QStringLiteral("*.jpg"));
        QCOMPARE(found(*w), (QStringList{top + "/b/broken.jpg", top + "/a/wide.jpg"}));
        QListWidget* list = w->search->lisFilesFound;

        // Clicks the second row, "a/wide.jpg", and expects its 120 by 40 size in both the label
        // and the picture.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(w->state.CurPicFile, top + "/a/wide.jpg");
        QCOMPARE(w->viewport->lblPicSize->text(), QStringLiteral("w=120  h=40"));
        QCOMPARE(w->viewport->picViewX->size(), QSize(120, 40));

        // Not a picture: the message, and the viewport keeps what it showed.
        dialogs.answer(MsgAnswer::Ok);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(dialogs.messageTexts(), QStringList{QStringLiteral("Not an image file/invalid image")});
        QCOMPARE(w->state.CurPicFile, top + "/a/wide.jpg");
        QCOMPARE(w->viewport->lblPicSize->text(), QStringLiteral("w=120  h=40"));

        dialogs.clear();
        dialogs.answer(MsgAnswer::Ok);
        // Sets the current row and emits the double-click signal directly; the box must show the
        // path with only an Ok button.
        list->setCurrentRow(1);
        Q_EMIT list->itemDoubleClicked(list->item(1));
        QCOMPARE(dialogs.messageTexts(), QStringList{"File specification:\n\n" + top + "/a/wide.jpg"});
        QCOMPARE(dialogs.last().buttons, MsgButtons::Ok);

        // An empty list: a double click does nothing.
        dialogs.clear();
        // With the list emptied, the handler is called directly and must raise no box.
        list->clear();
        w->subdirSearch->lisFilesFoundDblClick();
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // Both rows raise one Ok box. Blanks alone leave the count label empty, while a pattern with
    // no match sets it to "Total found: 0".
    void refusals_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("count");
        QTest::newRow("blanks only") << "   "
                                     << "No search pattern yet"
                                     << "";
        QTest::newRow("nothing matches") << "*.xyz"
                                         << "No file found matching the search pattern"
                                         << "Total found: 0";
    }
    void refusals() {
        QFETCH(QString, pattern);
        ScriptedDialogs dialogs;
        const QString top = tree({{"a.jpg", jpeg(8, 8)}, {"sub/b.jpg", jpeg(8, 8)}});
        auto w = open(top);
        dialogs.answer(MsgAnswer::Ok);
        search(*w, pattern);
        QCOMPARE(dialogs.prompts().size(), 1);
        QTEST(dialogs.last().text, "message");
        QCOMPARE(dialogs.last().buttons, MsgButtons::Ok);
        QTEST(w->search->lblFoundNum->text(), "count");
        QVERIFY(found(*w).isEmpty());
        QVERIFY(normalLook(*w));
    }

    void highlightedDirectoryIsOpenedFirst() {
        ScriptedDialogs dialogs;
        const QString top =
            tree({{"a.jpg", jpeg(8, 8)}, {"sub/b.jpg", jpeg(8, 8)}, {"sub/in/c.jpg", jpeg(8, 8)}});
        auto w = open(top);
        // After a single click, the first Search only opens "sub" and finds nothing; the second
        // Search then walks from "sub" and finds its two files.
        w->DirList->setListIndex(0); // one click on "sub": highlighted, not opened
        search(*w, QStringLiteral("*.jpg"));
        QCOMPARE(w->DirList->Path(), top + "/sub");
        QVERIFY(found(*w).isEmpty());
        QVERIFY(normalLook(*w));
        QVERIFY(dialogs.prompts().isEmpty());
        QTest::mouseClick(w->search->cmdSearch, Qt::LeftButton);
        QCOMPARE(found(*w), (QStringList{top + "/sub/in/c.jpg", top + "/sub/b.jpg"}));
    }

    void walkLetsEventsRun() {
        ScriptedDialogs dialogs;
        const QString top = wideTree();
        auto w = open(top);
        // Interval 0 is set before the walk, so the action queued by onFirstResult runs while the
        // walk is still going, as the checks after search() require.
        w->subdirSearch->setEventInterval(0);
        bool lookedBusy = false;
        QString walking;
        onFirstResult(*w, [&] {
            lookedBusy = w->lblSearchInProgress->isVisible() && w->search->cmdStopSearch->isVisible() &&
                         !w->DirList->isVisible() && !w->FilList->isVisible();
            walking = w->search->lblSearchPanelDir->text();
            // A second search while one runs is refused; Stop ends the running one.
            QTest::mouseClick(w->search->cmdSearch, Qt::LeftButton);
            QTest::mouseClick(w->search->cmdStopSearch, Qt::LeftButton);
        });
        // One Ok answer is queued, and that refusal is the only box expected.
        dialogs.answer(MsgAnswer::Ok);
        search(*w, QStringLiteral("*.jpg"));
        QVERIFY(lookedBusy);
        // The panel showed the directory being entered, and the start directory again after.
        QCOMPARE(walking, top + "/s8");
        QCOMPARE(w->search->lblSearchPanelDir->text(), top);
        QCOMPARE(
            dialogs.messageTexts(),
            QStringList{errorReportText(35764, QStringLiteral("Still executing last request"),
                                        QStringLiteral("picViewer"), QStringLiteral("cmdSearch_Click"))});
        // Stopped in the next directory: what was found so far stays, and no "nothing found" box.
        QCOMPARE(found(*w), QStringList{top + "/s9/one.jpg"});
        QCOMPARE(w->search->lblFoundNum->text(), QStringLiteral("Total found: 1"));
        QVERIFY(normalLook(*w));
        QCOMPARE(w->FilList->Path(), top);
        QCOMPARE(w->FilList->Pattern(), QStringLiteral("*.bmp"));
        // The next search runs in full.
        w->subdirSearch->setEventInterval(20);
        search(*w, QStringLiteral("*.jpg"));
        QCOMPARE(found(*w).size(), 10);
    }

    void closingDuringTheWalkStopsItFirst() {
        ScriptedDialogs dialogs;
        const QString top = wideTree();
        QDir::setCurrent(top);
        // A QPointer lets the test see the window being deleted, which WA_DeleteOnClose does after
        // close.
        QPointer<frmPicViewer> w = new frmPicViewer;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QTest::mouseClick(w->optMode[1], Qt::LeftButton);
        w->subdirSearch->setEventInterval(0);
        // Counts the unloaded signal, which must fire once for the single close.
        QSignalSpy unloaded(w.data(), &frmPicViewer::unloaded);
        int foundWhenClosed = -1;
        onFirstResult(*w, [&] {
            foundWhenClosed = w->search->lisFilesFound->count();
            // Closes from inside the walk, with one result listed.
            w->close();
        });
        search(*w, QStringLiteral("*.jpg"));
        // The walk went no further than the close, and the window went after it unwound.
        QCOMPARE(foundWhenClosed, 1);
        // The window is still alive when search() returns, with no further results; QTRY_VERIFY
        // then waits for the deferred deletion.
        QVERIFY(w);
        QCOMPARE(w->search->lisFilesFound->count(), 1);
        QTRY_VERIFY(w.isNull());
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void linkCycleEnds() {
        ScriptedDialogs dialogs;
        const QString top = tree({{"a.jpg", jpeg(8, 8)}, {"B/b.jpg", jpeg(8, 8)}});
        // "B/loop" points back to the top and "twin" points to "B", so a walk that followed links
        // without limit would never end.
        QVERIFY(QFile::link(QStringLiteral(".."), top + "/B/loop"));
        QVERIFY(QFile::link(top + "/B", top + "/twin"));
        auto w = open(top);
        search(*w, QStringLiteral("*.jpg"));
        // Each real directory once: "twin" comes before "B" and takes its files; "loop" is the top.
        QCOMPARE(found(*w), (QStringList{top + "/twin/b.jpg", top + "/a.jpg"}));
        QCOMPARE(w->search->lblFoundNum->text(), QStringLiteral("Total found: 2"));
    }

    void unreadableDirectoryListsAsEmpty() {
        // Root ignores permission bits, so the locked directory would still be read.
        if (::geteuid() == 0)
            QSKIP("permissions do not hold for root");
        ScriptedDialogs dialogs;
        const QString top = tree({{"a.jpg", jpeg(8, 8)}, {"locked/b.jpg", jpeg(8, 8)}});
        // Clearing every permission makes "locked" impossible to list; the search must pass over
        // it without a box.
        QFile::setPermissions(top + "/locked", {});
        auto w = open(top);
        search(*w, QStringLiteral("*.jpg"));
        // Permissions are restored before the checks, so a failing check still leaves a tree the
        // temporary directory can delete.
        QFile::setPermissions(top + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(found(*w), QStringList{top + "/a.jpg"});
        QVERIFY(dialogs.prompts().isEmpty());
    }
};

CORVALA_TEST_MAIN(TestSubdirSearch)
#include "tst_subdirsearch.moc"
