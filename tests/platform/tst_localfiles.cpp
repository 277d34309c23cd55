/*
 * Tests LocalFiles' operations against a fresh Tree per test: rename, copy, move, delete, atomic
 * write, creating and removing directories, the trash, and same-file and existence checks. The
 * three two-path operations share one column layout and one runner, runPathRow. runPathRow
 * compares whole-tree snapshots to show that an error leaves every entry as it was and that
 * success touches only the source and the target. Errors are compared as the numbers errorNumberOf
 * reports, with 0 meaning none. Tests that change the working directory or XDG_DATA_HOME put it
 * back before their checks, so a failed check does not carry over into later tests.
 */
#include "ErrorCapture.h"
#include "Sandbox.h"
#include "platform/LocalFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A small tree of every kind of entry the operations meet:
//   a.jpg "A", b.jpg "B", ro.jpg "R" (read-only), dir/x.jpg "X", empty/,
//   link_a -> a.jpg, link_dir -> dir, hard_a (a second name of a.jpg), dangling -> nowhere
class Tree {
public:
    // The link targets are relative ("a.jpg", "dir"), so the links resolve inside the temporary
    // directory wherever it was created.
    Tree() {
        write("a.jpg", "A");
        write("b.jpg", "B");
        write("ro.jpg", "R");
        // The permissions are set after the write, because writing needs the file writable; nobody
        // keeps write permission.
        QFile::setPermissions(path("ro.jpg"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QDir(m_dir.path()).mkpath(QStringLiteral("dir"));
        QDir(m_dir.path()).mkpath(QStringLiteral("empty"));
        write("dir/x.jpg", "X");
        QFile::link(QStringLiteral("a.jpg"), path("link_a"));
        QFile::link(QStringLiteral("dir"), path("link_dir"));
        ::link(QFile::encodeName(path("a.jpg")).constData(), QFile::encodeName(path("hard_a")).constData());
        QFile::link(QStringLiteral("nowhere"), path("dangling"));
    }

    // An empty relative path gives the tree directory with a trailing slash, which several tests
    // pass as "the tree itself".
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString path(const char* relative) const { return path(QString::fromLatin1(relative)); }
    void write(const char* relative, const QByteArray& content) const {
        QFile f(path(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray read(const QString& relative) const {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Every entry with its kind and content (links by target), to see that nothing changed.
    QMap<QString, QString> snapshot() const {
        QMap<QString, QString> entries;
        // Hidden and System include dotfiles and dangling links. Without FollowSymlinks the
        // iterator does not descend through link_dir, so dir/x.jpg appears once.
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info = it.nextFileInfo();
            const QString name = QDir(m_dir.path()).relativeFilePath(info.filePath());
            // A link is recorded by its target and is not followed. A file is recorded by its
            // content followed by its permissions in hex, so a change of permissions alone also
            // shows as a difference.
            if (info.isSymLink())
                entries[name] = QStringLiteral("link ") + info.symLinkTarget();
            else if (info.isDir())
                entries[name] = QStringLiteral("dir");
            else
                entries[name] =
                    QString::fromLatin1(read(name)) + QString::number(int(info.permissions()), 16);
        }
        return entries;
    }
    // Names of temporary files left in the tree.
    QStringList leftovers() const {
        QStringList found;
        for (const QString& name : snapshot().keys()) {
            // Entries whose name contains ".corvala-" are taken as temporary files that an
            // operation left behind.
            if (name.contains(QStringLiteral(".corvala-")))
                found << name;
        }
        return found;
    }

private:
    QTemporaryDir m_dir;
};

using Operation = void (*)(const QString&, const QString&);

// Columns shared by the tables of two-path operations: an error leaves the tree as it was; success
// puts `expected` at `to` (for a directory: in its x.jpg), leaves `from` (or not) and changes nothing
// else.
void pathTableColumns() {
    // from and to are relative to the tree. error is the expected error number, 0 for success.
    // expected is the content the target must hold, and sourceStays says whether from still exists
    // afterwards.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("sourceStays");
}

// runPathRow reads the current data row, so it may only be called from a test slot that has a
// _data table.
void runPathRow(Operation operation) {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, error);
    QFETCH(QByteArray, expected);
    QFETCH(bool, sourceStays);
    Tree tree;
    const auto before = tree.snapshot();
    // Each row gets its own Tree, so one row's changes cannot affect the next.
    QCOMPARE(errorNumberOf([&] { operation(tree.path(from), tree.path(to)); }), error);
    if (error) {
        QCOMPARE(tree.snapshot(), before);
        return;
    }
    // When the target is a directory after success (a renamed directory), its content is checked
    // in its x.jpg.
    const bool directory = QFileInfo(tree.path(to)).isDir();
    QCOMPARE(tree.read(directory ? to + QStringLiteral("/x.jpg") : to), expected);
    // exists() follows links and is false for a dangling link, so isSymLink is checked too, and a
    // source that is still a link counts as staying.
    QCOMPARE(QFileInfo(tree.path(from)).exists() || QFileInfo(tree.path(from)).isSymLink(), sourceStays);
    const auto after = tree.snapshot();
    for (auto it = before.begin(); it != before.end(); ++it) {
        // Entries under from are excluded as well. For example, renaming dir to photos moves
        // dir/x.jpg, and photos/x.jpg is new, so it is not in before.
        if (it.key() != from && it.key() != to && !it.key().startsWith(from + QLatin1Char('/')))
            QCOMPARE(after.value(it.key()), it.value());
    }
    QCOMPARE(tree.leftovers(), QStringList());
}
} // namespace

class LocalFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renameEntry_data() {
        pathTableColumns();
        // Rename never replaces anything. An existing file, the source itself, a directory,
        // another directory and a dangling link as target all give 58.
        QTest::newRow("file to a free name") << "a.jpg"
                                             << "c.jpg" << 0 << QByteArray("A") << false;
        QTest::newRow("directory to a free name") << "dir"
                                                  << "photos" << 0 << QByteArray("X") << false;
        QTest::newRow("directory into a missing directory") << "dir"
                                                            << "none/dir" << 76 << QByteArray() << true;
        QTest::newRow("onto an existing file") << "a.jpg"
                                               << "b.jpg" << 58 << QByteArray() << true;
        QTest::newRow("onto itself") << "a.jpg"
                                     << "a.jpg" << 58 << QByteArray() << true;
        QTest::newRow("onto a directory") << "a.jpg"
                                          << "empty" << 58 << QByteArray() << true;
        QTest::newRow("directory onto a file") << "empty"
                                               << "b.jpg" << 58 << QByteArray() << true;
        QTest::newRow("directory onto an empty directory") << "dir"
                                                           << "empty" << 58 << QByteArray() << true;
        QTest::newRow("onto a dangling link") << "a.jpg"
                                              << "dangling" << 58 << QByteArray() << true;
        // A missing source gives 53, and sourceStays is false because it never existed.
        QTest::newRow("missing source") << "none.jpg"
                                        << "c.jpg" << 53 << QByteArray() << false;
        QTest::newRow("into a missing directory") << "a.jpg"
                                                  << "none/a.jpg" << 76 << QByteArray() << true;
    }
    void renameEntry() { runPathRow(&LocalFiles::renameEntry); }

    void copyFile_data() {
        pathTableColumns();
        // Copy replaces an existing file but refuses any target that is the source under another
        // path. Such targets, whether through a link, a linked directory or a hard link, give 75.
        QTest::newRow("to a new name") << "a.jpg"
                                       << "c.jpg" << 0 << QByteArray("A") << true;
        QTest::newRow("replacing a file") << "a.jpg"
                                          << "b.jpg" << 0 << QByteArray("A") << true;
        QTest::newRow("into another directory") << "b.jpg"
                                                << "dir/b.jpg" << 0 << QByteArray("B") << true;
        // The link itself is replaced by a file holding "B", while a.jpg still holds "A".
        // runPathRow checks this because a.jpg is neither from nor to.
        QTest::newRow("replacing a link, not its target") << "b.jpg"
                                                          << "link_a" << 0 << QByteArray("B") << true;
        QTest::newRow("onto itself") << "a.jpg"
                                     << "a.jpg" << 75 << QByteArray() << true;
        QTest::newRow("onto itself through a link") << "a.jpg"
                                                    << "link_a" << 75 << QByteArray() << true;
        QTest::newRow("onto itself through a linked directory")
            << "dir/x.jpg"
            << "link_dir/x.jpg" << 75 << QByteArray() << true;
        QTest::newRow("onto a hard link of itself") << "a.jpg"
                                                    << "hard_a" << 75 << QByteArray() << true;
        QTest::newRow("onto a directory") << "a.jpg"
                                          << "empty" << 75 << QByteArray() << true;
        QTest::newRow("onto a link to a directory") << "a.jpg"
                                                    << "link_dir" << 75 << QByteArray() << true;
        // A read-only target gives 70 and stays as it was.
        QTest::newRow("onto a read-only file") << "a.jpg"
                                               << "ro.jpg" << 70 << QByteArray() << true;
        QTest::newRow("into a missing directory") << "a.jpg"
                                                  << "none/a.jpg" << 76 << QByteArray() << true;
        QTest::newRow("missing source") << "none.jpg"
                                        << "c.jpg" << 53 << QByteArray() << true;
        // A directory as the source of a copy gives 53, like a missing file.
        QTest::newRow("directory as source") << "dir"
                                             << "c.jpg" << 53 << QByteArray() << true;
    }
    void copyFile() { runPathRow(&LocalFiles::copyFile); }

    void moveFile_data() {
        pathTableColumns();
        QTest::newRow("into another directory") << "b.jpg"
                                                << "dir/b.jpg" << 0 << QByteArray("B") << false;
        QTest::newRow("replacing a file in another directory")
            << "a.jpg"
            << "dir/x.jpg" << 0 << QByteArray("A") << false;
        // Moving a read-only file within one file system succeeds, and the file keeps its
        // read-only permissions, which the snapshot would show.
        QTest::newRow("read-only file") << "ro.jpg"
                                        << "dir/ro.jpg" << 0 << QByteArray("R") << false;
        QTest::newRow("onto itself through a linked directory")
            << "dir/x.jpg"
            << "link_dir/x.jpg" << 75 << QByteArray() << true;
        // link_a leads to a.jpg, so moving the link onto its own target is refused as the same
        // file.
        QTest::newRow("a link onto its own target") << "link_a"
                                                    << "a.jpg" << 75 << QByteArray() << true;
        QTest::newRow("onto a directory") << "a.jpg"
                                          << "empty" << 75 << QByteArray() << true;
        QTest::newRow("onto a read-only file") << "a.jpg"
                                               << "ro.jpg" << 70 << QByteArray() << true;
        QTest::newRow("into a missing directory") << "a.jpg"
                                                  << "none/a.jpg" << 76 << QByteArray() << true;
        QTest::newRow("directory as source") << "dir"
                                             << "photos" << 53 << QByteArray() << true;
    }
    void moveFile() { runPathRow(&LocalFiles::moveFile); }

    // Across file systems a move is a copy and then a delete: a source that cannot be deleted stays
    // beside its complete copy.
    void moveAcrossFileSystems() {
        // The move needs a directory on another device. If /dev/shm cannot be used, or it has the
        // same st_dev as the tree, the test is skipped.
        QTemporaryDir other(QStringLiteral("/dev/shm/corvala-test-XXXXXX"));
        Tree tree;
        struct stat here {
        }, there{};
        if (!other.isValid() || ::stat(QFile::encodeName(tree.path("a.jpg")).constData(), &here) != 0 ||
            ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
            QSKIP("no second file system to move to");
        const QString moved = other.path() + QStringLiteral("/a.jpg");
        LocalFiles::moveFile(tree.path("a.jpg"), moved);
        QVERIFY(!QFileInfo::exists(tree.path("a.jpg")));
        // hard_a still reads "A": the move deleted only the name a.jpg, and the data keeps its
        // second name.
        QCOMPARE(tree.read(QStringLiteral("hard_a")), QByteArray("A"));
        QFile copy(moved);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("A"));

        // A read-only source is copied, then refuses deletion.
        const QString readOnlyCopy = other.path() + QStringLiteral("/ro.jpg");
        // The copy of ro.jpg completes, then deleting the source is refused with 70. The source
        // stays, and the copy holds all of its one byte.
        QCOMPARE(errorNumberOf([&] { LocalFiles::moveFile(tree.path("ro.jpg"), readOnlyCopy); }), 70);
        QCOMPARE(tree.read(QStringLiteral("ro.jpg")), QByteArray("R"));
        QVERIFY(QFileInfo(readOnlyCopy).isFile());
        QCOMPARE(QFileInfo(readOnlyCopy).size(), 1);
    }

    void deleteFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("writable file") << "a.jpg" << 0;
        QTest::newRow("read-only file") << "ro.jpg" << 70;
        QTest::newRow("directory") << "empty" << 53;
        // Deleting a link to a directory, or a dangling link, removes just the link and succeeds.
        QTest::newRow("link to a directory") << "link_dir" << 0;
        QTest::newRow("dangling link") << "dangling" << 0;
        QTest::newRow("missing") << "none.jpg" << 53;
    }
    void deleteFile() {
        QFETCH(QString, name);
        QFETCH(int, error);
        Tree tree;
        auto expected = tree.snapshot();
        // On success only the named entry leaves the snapshot. For link_dir that is the link
        // alone, and dir/x.jpg stays.
        if (!error)
            expected.remove(name);
        QCOMPARE(errorNumberOf([&] { LocalFiles::deleteFile(tree.path(name)); }), error);
        QCOMPARE(tree.snapshot(), expected); // a link goes, never what it points at
    }

    // A replacement is written beside the file and renamed into place: a failed write leaves the old
    // file, a second name of the old file keeps the old content, and the file keeps its permissions.
    void replacementIsWholeOrNothing() {
        Tree tree;
        const auto before = tree.snapshot();
        QCOMPARE(errorNumberOf([&] {
                     // The writer returns false after writing, which counts as a failed write.
                     LocalFiles::writeFile(tree.path("a.jpg"), [](QIODevice& out) {
                         out.write("half of a picture");
                         return false;
                     });
                 }),
                 75);
        // The snapshot would also list a temporary file left beside a.jpg, so equality shows that
        // nothing was left.
        QCOMPARE(tree.snapshot(), before);

        const QByteArray file = QFile::encodeName(tree.path("a.jpg"));
        QCOMPARE(::chmod(file.constData(), 0640), 0);
        // The writer reports success only if all three bytes were written.
        LocalFiles::writeFile(tree.path("a.jpg"), [](QIODevice& out) { return out.write("new") == 3; });
        QCOMPARE(tree.read(QStringLiteral("a.jpg")), QByteArray("new"));
        // hard_a keeps "A", so the new content went into a new file renamed over the name a.jpg,
        // not into the old file's data.
        QCOMPARE(tree.read(QStringLiteral("hard_a")), QByteArray("A"));
        struct stat st {};
        QCOMPARE(::stat(file.constData(), &st), 0);
        // The replacement carries the 0640 set just before, not the permissions a new file would
        // get by default.
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(tree.leftovers(), QStringList());
    }

    void directories() {
        Tree tree;
        LocalFiles::createDirectory(tree.path("new"));
        QVERIFY(QFileInfo(tree.path("new")).isDir());
        // Creating over an existing directory or file gives 75, and creating under a missing
        // parent gives 76.
        QCOMPARE(errorNumberOf([&] { LocalFiles::createDirectory(tree.path("dir")); }), 75);
        QCOMPARE(errorNumberOf([&] { LocalFiles::createDirectory(tree.path("a.jpg")); }), 75);
        QCOMPARE(errorNumberOf([&] { LocalFiles::createDirectory(tree.path("none/new")); }), 76);

        LocalFiles::removeDirectory(tree.path("new"));
        QVERIFY(!QFileInfo::exists(tree.path("new")));
        // A non-empty directory gives 75. A missing path, a file and a link to a directory all
        // give 76, and dir keeps its x.jpg.
        QCOMPARE(errorNumberOf([&] { LocalFiles::removeDirectory(tree.path("dir")); }), 75);
        QCOMPARE(errorNumberOf([&] { LocalFiles::removeDirectory(tree.path("none")); }), 76);
        QCOMPARE(errorNumberOf([&] { LocalFiles::removeDirectory(tree.path("a.jpg")); }), 76);
        QCOMPARE(errorNumberOf([&] { LocalFiles::removeDirectory(tree.path("link_dir")); }), 76);
        QVERIFY(QFileInfo(tree.path("dir/x.jpg")).isFile());
    }

    // The working directory is in use: it stays even when empty, under every name it has.
    void workingDirectoryStays_data() {
        // Only "." is used as given; every other name is made absolute under the tree.
        QTest::addColumn<QString>("name"); // below the tree, or relative to the working directory
        QTest::addColumn<int>("error");
        QTest::newRow("its path") << "empty" << 75;
        QTest::newRow("a trailing slash") << "empty/" << 75;
        QTest::newRow("through a sibling's ..") << "dir/../empty" << 75;
        QTest::newRow("itself, relative") << "." << 75;
        // A link to the directory is not a directory to removeDirectory, so it gives 76 like
        // link_dir above.
        QTest::newRow("a link to it") << "link_empty" << 76;
    }
    void workingDirectoryStays() {
        QFETCH(QString, name);
        QFETCH(int, error);
        Tree tree;
        QVERIFY(QFile::link(QStringLiteral("empty"), tree.path("link_empty")));
        const QString working = QDir::currentPath();
        // Working inside empty makes it the directory that must stay, although it is empty.
        QVERIFY(QDir::setCurrent(tree.path("empty")));
        const QString path = name == QLatin1String(".") ? name : tree.path(name);
        const int refused = errorNumberOf([&] { LocalFiles::removeDirectory(path); });
        // The working directory is restored before the check, so a failure does not leave it
        // inside a temporary directory that is about to be deleted.
        QDir::setCurrent(working);
        QCOMPARE(refused, error);
        QVERIFY(QFileInfo(tree.path("empty")).isDir());
        QVERIFY(QFileInfo(tree.path("link_empty")).isSymLink());
    }

    // Emptying a directory deletes its files, also hidden ones and links; read-only files and
    // sub-directories stay, so the directory cannot be removed afterwards.
    void deleteFilesIn() {
        Tree tree;
        tree.write(".hidden", "H");
        // The tree path ends with a slash. The expected 1 matches ro.jpg, the one plain file that
        // stays.
        QCOMPARE(LocalFiles::deleteFilesIn(tree.path("")), 1);
        QStringList left = tree.snapshot().keys();
        // The hidden file, the links to files, the dangling link and hard_a are gone; link_dir
        // stays together with the directories.
        QCOMPARE(left, (QStringList{"dir", "dir/x.jpg", "empty", "link_dir", "ro.jpg"}));
        // Removing the tree gives 75, because dir, empty, link_dir and ro.jpg are still in it.
        QCOMPARE(errorNumberOf([&] { LocalFiles::removeDirectory(tree.path("")); }), 75);
    }

    // The user's deletes go to the desktop's trash (the sandbox's home trash here), each with its
    // trash info, under the rules of a delete.
    void discardMovesToTheTrash() {
        Tree tree;
        // The trash is read under $XDG_DATA_HOME/Trash, with the trashed files in files/ and their
        // records in info/.
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
        QVERIFY(LocalFiles::hasTrash(tree.path("")));
        QVERIFY(LocalFiles::permanentDeletionNote(tree.path("")).isEmpty());

        LocalFiles::discardFile(tree.path("b.jpg"));
        QVERIFY(!QFileInfo::exists(tree.path("b.jpg")));
        const QStringList trashed = QDir(trash + QStringLiteral("/files")).entryList(QDir::Files);
        QCOMPARE(trashed.size(), 1);
        // The trashed name starts with the original name.
        QVERIFY(trashed.first().startsWith(QStringLiteral("b.jpg")));
        QFile kept(trash + QStringLiteral("/files/") + trashed.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("B"));
        // Each trashed file has a record named after it with ".trashinfo" added. It holds the
        // original path, percent-encoded except for '/', and a DeletionDate.
        QFile info(trash + QStringLiteral("/info/") + trashed.first() + QStringLiteral(".trashinfo"));
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QByteArray facts = info.readAll();
        QVERIFY2(facts.contains("Path=" + QUrl::toPercentEncoding(tree.path("b.jpg"), "/")),
                 facts.constData());
        QVERIFY(facts.contains("DeletionDate="));

        const auto before = tree.snapshot();
        // Discarding keeps the delete rules: a read-only file gives 70 and a directory gives 53,
        // and neither changes the tree.
        QCOMPARE(errorNumberOf([&] { LocalFiles::discardFile(tree.path("ro.jpg")); }), 70);
        QCOMPARE(errorNumberOf([&] { LocalFiles::discardFile(tree.path("empty")); }), 53);
        QCOMPARE(tree.snapshot(), before);
        LocalFiles::discardFile(tree.path("link_dir")); // the link goes, never what it points at
        QVERIFY(!QFileInfo(tree.path("link_dir")).isSymLink());
        QVERIFY(QFileInfo(tree.path("dir/x.jpg")).isFile());

        // Emptying a directory: its files go to the trash, read-only ones stay, links that lead
        // nowhere (also one whose file just went) are only deleted.
        QCOMPARE(LocalFiles::discardFilesIn(tree.path("")), 1);
        QCOMPARE(tree.snapshot().keys(), (QStringList{"dir", "dir/x.jpg", "empty", "ro.jpg"}));
        QCOMPARE(QDir(trash + QStringLiteral("/info")).entryList(QDir::Files).size(), 4);
    }

    // Where no trash can take the entries, the question says so and the delete is permanent.
    void withoutTrashTheDeletionIsPermanent() {
        Tree tree;
        // The old value is kept so that it can be put back before any check runs.
        const QByteArray desktopData = qgetenv("XDG_DATA_HOME");
        // A file where the desktop's data directory should be: no home trash can be made there.
        tree.write("not-a-directory", "x");
        qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path("not-a-directory")));
        // hasTrash and permanentDeletionNote are both read while XDG_DATA_HOME points at the file.
        const bool trash = LocalFiles::hasTrash(tree.path(""));
        const QString note = LocalFiles::permanentDeletionNote(tree.path(""));
        LocalFiles::discardFile(tree.path("a.jpg"));
        qputenv("XDG_DATA_HOME", desktopData);
        QVERIFY(!trash);
        QCOMPARE(note, QStringLiteral("There is no trash on this volume: the deletion is permanent."));
        QVERIFY(!QFileInfo::exists(tree.path("a.jpg")));
        // The discard still deleted a.jpg, permanently. hard_a reading "A" shows that only that
        // name went.
        QCOMPARE(tree.read(QStringLiteral("hard_a")), QByteArray("A"));
    }

    // The home trash takes only entries of its own device (an entry is renamed into a trash, never
    // copied): with it on another volume, entries here have no trash.
    void theHomeTrashServesOnlyItsOwnDevice() {
        // A home trash on another device needs a second file system. The test is skipped when
        // /dev/shm is not usable or shares the tree's device.
        QTemporaryDir other(QStringLiteral("/dev/shm/corvala-test-XXXXXX"));
        Tree tree;
        struct stat here {
        }, there{};
        if (!other.isValid() || ::stat(QFile::encodeName(tree.path("")).constData(), &here) != 0 ||
            ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
            QSKIP("no second file system for the home trash");
        const QByteArray desktopData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(other.path()));
        const bool trash = LocalFiles::hasTrash(tree.path(""));
        const QString note = LocalFiles::permanentDeletionNote(tree.path(""));
        qputenv("XDG_DATA_HOME", desktopData);
        QVERIFY(!trash);
        QCOMPARE(note, QStringLiteral("There is no trash on this volume: the deletion is permanent."));
        // The same volume's home trash does take them.
        QVERIFY(LocalFiles::hasTrash(tree.path("")));
    }

    void sameFileAndDirectory_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("one path") << "a.jpg"
                                  << "a.jpg" << true;
        QTest::newRow("through a link") << "link_a"
                                        << "a.jpg" << true;
        QTest::newRow("two names of one file") << "hard_a"
                                               << "a.jpg" << true;
        QTest::newRow("dot-dot") << "dir/../a.jpg"
                                 << "a.jpg" << true;
        // A file that does not exist yet is the same file when both paths lead to the same
        // directory and name.
        QTest::newRow("not yet there, below a linked directory") << "link_dir/new.jpg"
                                                                 << "dir/new.jpg" << true;
        QTest::newRow("two files") << "a.jpg"
                                   << "b.jpg" << false;
        // The comparison is case-sensitive: "a.jpg" and "A.jpg" are different files.
        QTest::newRow("letter case counts") << "a.jpg"
                                            << "A.jpg" << false;
    }
    void sameFileAndDirectory() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        Tree tree;
        QCOMPARE(LocalFiles::sameFile(tree.path(a), tree.path(b)), same);
        const QFileInfo ia(tree.path(a)), ib(tree.path(b));
        // When the names match, the directories must be the same despite a trailing slash on one
        // side. For example, link_dir and dir in the "not yet there" row, or dir/.. and the tree
        // itself in the dot-dot row.
        if (ia.fileName() == ib.fileName())
            QVERIFY(LocalFiles::sameDirectory(ia.path(), ib.path() + QLatin1Char('/')));
    }

    void existence() {
        Tree tree;
        QVERIFY(LocalFiles::fileExists(tree.path("a.jpg")));
        // fileExists follows a link to a file. It is false for a directory, a dangling link and an
        // empty path.
        QVERIFY(LocalFiles::fileExists(tree.path("link_a")));
        QVERIFY(!LocalFiles::fileExists(tree.path("dir")));
        QVERIFY(!LocalFiles::fileExists(tree.path("dangling")));
        QVERIFY(!LocalFiles::fileExists(QString()));
        // directoryExists follows a link to a directory, unlike removeDirectory, which refuses
        // one.
        QVERIFY(LocalFiles::directoryExists(tree.path("link_dir")));
        QVERIFY(!LocalFiles::sameDirectory(tree.path("dir"), tree.path("empty")));
        QVERIFY(LocalFiles::isReadOnly(tree.path("ro.jpg")));
        QVERIFY(!LocalFiles::isReadOnly(tree.path("a.jpg")));
    }
};

CORVALA_TEST_MAIN(LocalFilesTest)
#include "tst_localfiles.moc"
