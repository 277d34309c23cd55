/*
 * Tests the drive, directory and file list widgets and the helpers under them: pattern matching,
 * path rules, directory reading and pseudo file system detection. The shared lists directory is
 * built once in initTestCase, and most tests read it. The tests that watch, link or delete make
 * their own sandbox directories, so the shared tree stays as the counting tests expect. Each list
 * is driven through its setters (setPath, setPattern, setListIndex, setDrive) and checked through
 * List, ListCount, Path and FileName, with QSignalSpy counting its notices. Errors are checked as
 * the numbers errorNumberOf reports for the lambda it runs.
 */
#include "ErrorCapture.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/DirListBox.h"
#include "platform/DirectoryWatch.h"
#include "platform/DriveListBox.h"
#include "platform/FileListBox.h"
#include "platform/FilePattern.h"
#include "platform/LocalDirectory.h"
#include "platform/LocalPath.h"
#include "platform/Volumes.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

// The drive, directory and file lists on real directories of the test sandbox.
class ListBoxesTest : public QObject {
    Q_OBJECT

    Sandbox m_box;
    QString m_root;

private Q_SLOTS:
    // initTestCase runs once before every other slot, so the entries made here are the fixture for
    // all tests that list m_root.
    void initTestCase() {
        // files and directories in an order that is neither sorted nor case-sorted
        m_root = m_box.makeDir(QStringLiteral("lists"));
        // The names cover a hidden file, a name without a dot and x.jpg.bak, whose name holds
        // ".jpg" without ending in it.
        for (const char* name : {"b.JPG", "a.jpg", "C.gif", ".hidden.jpg", "d.txt", "README", "x.jpg.bak"})
            m_box.writeFile(QStringLiteral("lists/") + QLatin1String(name), "x");
        // .git is a hidden directory, and sub.jpg is a directory whose name matches *.jpg, so the
        // file list has to leave it out.
        for (const char* name : {"beta", "Alpha", ".git", "gamma", "sub.jpg"})
            QDir(m_root).mkdir(QLatin1String(name));
    }

    // Each row gives a pattern, a name and whether the pattern takes the name; patternMatches runs
    // once per row.
    void patternMatches_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("case-blind extension") << "*.jpg"
                                              << "B.JPG" << true;
        QTest::newRow("whole name only") << "*.jpg"
                                         << "x.jpg.bak" << false;
        QTest::newRow("second of several") << "*.jpg;*.gif"
                                           << "c.GIF" << true;
        QTest::newRow("blanks around ';'") << "*.jpg ; *.gif"
                                           << "c.gif" << true;
        QTest::newRow("none of several") << "*.jpg;*.gif"
                                         << "a.jpeg" << false;
        QTest::newRow("'?' is one character") << "img?.bmp"
                                              << "img1.bmp" << true;
        QTest::newRow("'?' is not two") << "img?.bmp"
                                        << "img12.bmp" << false;
        // This row and the next show that a trailing ".*" also takes a name that has no dot at
        // all.
        QTest::newRow("'*.*' takes names without dot") << "*.*"
                                                       << "README" << true;
        QTest::newRow("'.*' takes the bare name") << "readme.*"
                                                  << "README" << true;
        QTest::newRow("brackets are plain characters") << "a[1].jpg"
                                                       << "a[1].jpg" << true;
        QTest::newRow("brackets are no class") << "a[1].jpg"
                                               << "a1.jpg" << false;
        QTest::newRow("regex characters are plain") << "a+b.jpg"
                                                    << "aab.jpg" << false;
        // An empty pattern matches nothing, not everything.
        QTest::newRow("empty pattern takes nothing") << ""
                                                     << "a.jpg" << false;
    }
    void patternMatches() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(FilePattern(pattern).matches(name), matches);
    }

    // The joined column is always the path joined with "x"; localPathRules also checks that
    // normalising adds nothing back.
    void localPathRules_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("joined"); // path joined with "x"
        // At the root, the parent and the name are both "/" itself, and joining does not double
        // the slash.
        QTest::newRow("root") << "/"
                              << "/"
                              << "/"
                              << "/x";
        QTest::newRow("top level") << "/photos"
                                   << "/"
                                   << "photos"
                                   << "/photos/x";
        QTest::newRow("deeper, with a blank") << "/photos/my sub"
                                              << "/photos"
                                              << "my sub"
                                              << "/photos/my sub/x";
    }
    void localPathRules() {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QFETCH(QString, name);
        QFETCH(QString, joined);
        QCOMPARE(LocalPath::parent(path), parent);
        QCOMPARE(LocalPath::name(path), name);
        QCOMPARE(LocalPath::join(path, QStringLiteral("x")), joined);
        // The appended "/./a/..//" drops "." and cancels "a/..", and the trailing slashes go. So
        // "/photos" followed by "/./a/..//" normalises back to "/photos", and "/" gives "/".
        QCOMPARE(LocalPath::normalised(path + QStringLiteral("/./a/..//")), path);
    }

    void fileListFiltersAndSorts() {
        FileListBox files;
        files.setPath(m_root);
        // The match is case-blind, so "*.GIF" takes C.gif. .hidden.jpg, the directory sub.jpg and
        // x.jpg.bak stay out, and the three names are listed in case-blind order.
        files.setPattern(QStringLiteral("*.jpg;*.GIF"));
        QStringList shown;
        for (int i = 0; i < files.ListCount(); ++i)
            shown << files.List(i);
        // no hidden file, no directory named like a match, case-blind order
        QCOMPARE(shown, (QStringList{"a.jpg", "b.JPG", "C.gif"}));

        files.setPattern(QStringLiteral("*.*"));
        shown.clear();
        for (int i = 0; i < files.ListCount(); ++i)
            shown << files.List(i);
        // "*.*" adds d.txt and README but still leaves out the hidden file. That makes six names,
        // so the valid indices are 0 to 5.
        QCOMPARE(shown, (QStringList{"a.jpg", "b.JPG", "C.gif", "d.txt", "README", "x.jpg.bak"}));
        // Index 6 is one past the last name and raises 9.
        QCOMPARE(errorNumberOf([&] { files.List(6); }), 9);
    }

    void fileListNotices() {
        FileListBox files;
        QSignalSpy pathChanges(&files, &FileListBox::PathChange);
        QSignalSpy patternChanges(&files, &FileListBox::PatternChange);
        QSignalSpy clicks(&files, &FileListBox::Click);

        // The trailing slash is dropped from Path, and this first change of path is the one
        // PathChange counted below.
        files.setPath(m_root + QStringLiteral("/"));
        QCOMPARE(files.Path(), m_root);
        files.setPath(m_root); // the same path: no notice
        files.setPattern(QStringLiteral("*.jpg"));
        files.setPattern(QStringLiteral("*.jpg"));
        QCOMPARE(pathChanges.count(), 1);
        QCOMPARE(patternChanges.count(), 1);
        QCOMPARE(clicks.count(), 0); // listing selects nothing

        // Selecting by index emits Click once, and FileName is then the name at index 1 in
        // case-blind order.
        files.setListIndex(1);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(files.FileName(), QStringLiteral("b.JPG"));
        // Refresh lists the directory again and keeps the same name selected without emitting
        // Click.
        files.Refresh(); // keeps the selected name
        QCOMPARE(files.FileName(), QStringLiteral("b.JPG"));
        QCOMPARE(clicks.count(), 1);
    }

    // The file list tells of changes on disk in its directory, a burst of them merged into a few
    // notices, and follows a new path (the old directory is no longer watched).
    void fileListFollowsTheDisk() {
        // The test uses its own directories, so the thousand files written here do not change the
        // lists fixture that other tests count.
        const QString dir = m_box.makeDir(QStringLiteral("watched"));
        const QString other = m_box.makeDir(QStringLiteral("other"));
        FileListBox files;
        files.setPath(dir);
        QSignalSpy notices(&files, &FileListBox::ChangedOnDisk);

        m_box.writeFile(QStringLiteral("watched/new.jpg"), "x");
        // QSignalSpy::wait with no argument waits up to its default timeout for the first notice.
        QVERIFY(notices.wait());
        files.Refresh();
        // new.jpg is the only file in the watched directory, so after the Refresh it is at index
        // 0.
        QCOMPARE(files.List(0), QStringLiteral("new.jpg"));

        // A copy of a thousand files.
        notices.clear();
        for (int i = 0; i < 1000; ++i)
            m_box.writeFile(QStringLiteral("watched/copy%1.jpg").arg(i), "x");
        QVERIFY(notices.wait());
        // The loop keeps waiting while notices still arrive within three merge pauses. The count
        // is therefore read only after the burst has settled.
        while (notices.wait(3 * DirectoryWatch::kMergePause)) {
        }
        // Fewer than 50 notices for 1000 writes shows that the burst was merged; on failure the
        // message prints the actual count.
        QVERIFY2(notices.count() < 50, qPrintable(QString::number(notices.count())));

        files.setPath(other);
        notices.clear();
        m_box.writeFile(QStringLiteral("watched/unwatched.jpg"), "x");
        // After the switch, a write in the old directory must bring no notice within three merge
        // pauses, and the next write, in the new path, must bring one.
        QVERIFY(!notices.wait(3 * DirectoryWatch::kMergePause));
        m_box.writeFile(QStringLiteral("other/watched.jpg"), "x");
        QVERIFY(notices.wait());
    }

    void dirListEntries() {
        DirListBox dirs;
        dirs.setPath(m_root);
        // The four entries are Alpha, beta, gamma and sub.jpg, in case-blind order with Alpha
        // first.
        QCOMPARE(dirs.ListCount(), 4); // .git hidden
        QCOMPARE(dirs.List(0), m_root + QStringLiteral("/Alpha"));
        QCOMPARE(dirs.List(1), m_root + QStringLiteral("/beta"));
        QCOMPARE(dirs.List(3), m_root + QStringLiteral("/sub.jpg"));
        // Negative indices go up from the open directory: -1 is the directory itself and -2 its
        // parent.
        QCOMPARE(dirs.List(-1), m_root);
        QCOMPARE(dirs.List(-2), LocalPath::parent(m_root));
        // The depth is the number of slashes in m_root. For example, "/tmp/s/lists" has 3, so
        // List(-4) is "/" and List(-5) is past the root and raises 9.
        const int depth = int(m_root.count(QLatin1Char('/')));
        QCOMPARE(dirs.List(-1 - depth), QStringLiteral("/"));
        QCOMPARE(errorNumberOf([&] { dirs.List(-2 - depth); }), 9);
        // Index 4 is one past the last subdirectory.
        QCOMPARE(errorNumberOf([&] { dirs.List(4); }), 9);
    }

    void linksCountAsWhatTheyPointTo() {
        const QString dir = m_box.makeDir(QStringLiteral("links"));
        m_box.writeFile(QStringLiteral("links/real.jpg"), "x");
        QDir(dir).mkdir(QStringLiteral("realdir"));
        QVERIFY(QFile::link(dir + QStringLiteral("/real.jpg"), dir + QStringLiteral("/tofile.jpg")));
        QVERIFY(QFile::link(dir + QStringLiteral("/realdir"), dir + QStringLiteral("/todir")));
        QVERIFY(QFile::link(dir + QStringLiteral("/gone"), dir + QStringLiteral("/broken.jpg")));
        const LocalDirectory::Contents contents =
            LocalDirectory::read(dir, FilePattern(QStringLiteral("*.jpg")));
        // The link to a file counts as a file and the link to a directory as a subdirectory. The
        // dangling broken.jpg is in neither list, though its name matches.
        QCOMPARE(contents.files, (QStringList{"real.jpg", "tofile.jpg"}));
        QCOMPARE(contents.subDirectories, (QStringList{"realdir", "todir"}));
        // The directory's identity is the real directory's, whichever link led to it.
        QCOMPARE(LocalDirectory::read(dir + QStringLiteral("/todir"), FilePattern()).identity,
                 LocalDirectory::read(dir + QStringLiteral("/realdir"), FilePattern()).identity);
        // For a directory that does not exist, the identity tests false.
        QVERIFY(!LocalDirectory::read(dir + QStringLiteral("/missing"), FilePattern()).identity);
    }

    void dirListHighlightIsApartFromPath() {
        DirListBox dirs;
        dirs.setObjectName(QStringLiteral("Dir1"));
        QSignalSpy changes(&dirs, &DirListBox::Change);
        // The ".." and the trailing slash are resolved, so the open path is gamma, and one Change
        // is counted.
        dirs.setPath(m_root + QStringLiteral("/beta/../gamma/"));
        QCOMPARE(dirs.Path(), m_root + QStringLiteral("/gamma"));
        QCOMPARE(changes.count(), 1);
        dirs.setPath(m_root);
        QCOMPARE(changes.count(), 2);
        // After opening a path, the highlight is back at -1, the open directory itself.
        QCOMPARE(dirs.ListIndex(), -1);

        dirs.setListIndex(1); // highlighting opens nothing
        QCOMPARE(dirs.ListIndex(), 1);
        QCOMPARE(dirs.Path(), m_root);
        QCOMPARE(changes.count(), 2);
        // The highlight can also sit on the parent (-2) without opening it.
        dirs.setListIndex(-2);
        QCOMPARE(dirs.ListIndex(), -2);

        // a double click opens the entry clicked, and the open path is highlighted again
        dirs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dirs));
        // MatchRecursive searches child items as well, so the entry is found however the tree
        // nests it below the open path.
        QTreeWidgetItem* beta =
            dirs.findItems(QStringLiteral("beta"), Qt::MatchExactly | Qt::MatchRecursive)[0];
        const QPoint at = dirs.visualItemRect(beta).center();
        QTest::mouseClick(dirs.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dirs.ListIndex(), 1);
        // The double click opens beta, which has no subdirectories. So ListCount drops to 0 and
        // the highlight returns to -1.
        QTest::mouseDClick(dirs.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dirs.Path(), m_root + QStringLiteral("/beta"));
        QCOMPARE(changes.count(), 3);
        QCOMPARE(dirs.ListIndex(), -1);
        QCOMPARE(dirs.ListCount(), 0);
    }

    // A directory or volume that is gone raises 68 and leaves the list as it was; a double click on
    // one that vanished after listing is reported and changes nothing.
    void vanishedDirectoryIsDeviceUnavailable() {
        const QString gone = m_box.makeDir(QStringLiteral("gone"));
        QDir(gone).mkdir(QStringLiteral("inner"));
        DirListBox dirs;
        // The object name appears in the error text checked below as "Dir1" and "Dir1_DblClick".
        dirs.setObjectName(QStringLiteral("Dir1"));
        FileListBox files;
        dirs.setPath(gone);
        files.setPath(gone);
        QCOMPARE(errorNumberOf([&] { dirs.setPath(gone + QStringLiteral("/missing")); }), 68);
        QCOMPARE(errorNumberOf([&] { files.setPath(gone + QStringLiteral("/missing")); }), 68);
        // The failed setPath left the directory list on its old path.
        QCOMPARE(dirs.Path(), gone);

        dirs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dirs));
        QTreeWidgetItem* inner =
            dirs.findItems(QStringLiteral("inner"), Qt::MatchExactly | Qt::MatchRecursive)[0];
        const QPoint at = dirs.visualItemRect(inner).center();
        // The directory is deleted after listing, so the inner item is still on screen while its
        // directory is gone.
        QVERIFY(QDir(gone).removeRecursively());
        QCOMPARE(errorNumberOf([&] { dirs.Refresh(); }), 68);
        QCOMPARE(errorNumberOf([&] { files.Refresh(); }), 68);

        // ScriptedDialogs answers the error message with Ok and records its text, so the double
        // click below does not wait on a real window.
        ScriptedDialogs dialogs;
        dialogs.answer(MsgAnswer::Ok);
        QSignalSpy changes(&dirs, &DirListBox::Change);
        QTest::mouseClick(dirs.viewport(), Qt::LeftButton, {}, at);
        // The error from the double click is shown as a message instead of being raised. Nothing
        // opens, so no Change is counted and Path stays as it was.
        QTest::mouseDClick(dirs.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(
            dialogs.messageTexts(),
            QStringList{"Error #68 Device unavailable occurred in Dir1, while executing Dir1_DblClick."});
        QCOMPARE(changes.count(), 0);
        QCOMPARE(dirs.Path(), gone);
    }

    // Each row gives a file system type, its mount root and whether it is a pseudo file system.
    // tmpfs is pseudo or not depending on its root, and an overlay mounted at "/" is not.
    void pseudoFileSystems_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("pseudo");
        QTest::newRow("proc") << "proc"
                              << "/proc" << true;
        QTest::newRow("cgroup") << "cgroup2"
                                << "/sys/fs/cgroup" << true;
        QTest::newRow("tmpfs of the system") << "tmpfs"
                                             << "/run/user/1000" << true;
        QTest::newRow("tmpfs of a user") << "tmpfs"
                                         << "/mnt/scratch" << false;
        QTest::newRow("snap image") << "squashfs"
                                    << "/snap/core/1" << true;
        QTest::newRow("overlay as root") << "overlay"
                                         << "/" << false;
        QTest::newRow("disk") << "ext4"
                              << "/home" << false;
        QTest::newRow("stick") << "vfat"
                               << "/media/me/STICK" << false;
    }
    void pseudoFileSystems() {
        QFETCH(QString, type);
        QFETCH(QString, root);
        QFETCH(bool, pseudo);
        QCOMPARE(Volumes::isPseudo(type, root), pseudo);
    }

    void driveListListsVolumes() {
        DriveListBox drives;
        QVERIFY(drives.ListCount() >= 1);
        // The root "/" is the first drive, and the roots of pseudo file systems must not be among
        // the drives.
        QCOMPARE(drives.List(0), QStringLiteral("/"));
        QStringList roots;
        for (int i = 0; i < drives.ListCount(); ++i)
            roots << drives.List(i);
        for (const char* pseudo : {"/proc", "/sys", "/dev/pts"})
            QVERIFY2(!roots.contains(QLatin1String(pseudo)), pseudo);

        // the volume of the working directory is chosen at start and opens the working directory
        const QString cwd = QDir::currentPath();
        // At construction the drive is the volume of the working directory, and currentDirectory
        // is the working directory itself.
        QCOMPARE(drives.Drive(), Volumes::rootOf(cwd));
        QCOMPARE(drives.currentDirectory(), cwd);

        const QString before = drives.Drive();
        QSignalSpy changes(&drives, &DriveListBox::Change);
        drives.setDrive(QStringLiteral("/"));
        drives.setDrive(QStringLiteral("/"));
        QCOMPARE(drives.Drive(), QStringLiteral("/"));
        // Only a real change of drive counts. The repeated setDrive("/") brings no second Change,
        // and none at all when the drive was already "/".
        QCOMPARE(changes.count(), before == QLatin1String("/") ? 0 : 1);
    }
};

CORVALA_TEST_MAIN(ListBoxesTest)
#include "tst_listboxes.moc"
