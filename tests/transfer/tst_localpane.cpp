/*
 * Exercises the local file pane on a bare window that holds widgets named as in the transfer
 * window, alongside the fixed kilobyte and short-date formats. Most cases point the directory list
 * at a sandbox directory and then read the tree's rows, titles and column widths. Other cases call
 * the pane's fill, navigation and start directly, so that vanished files, removed directories, the
 * root and a working directory on another volume are covered.
 */
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/DirListBox.h"
#include "platform/DriveListBox.h"
#include "platform/FileListBox.h"
#include "platform/FixedFormats.h"
#include "platform/Volumes.h"
#include "transfer/LocalPane.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <optional>

namespace {
// A window with the local side's widgets, named as the transfer window names them.
struct LocalSide {
    // The pane is built over the four widgets and parented to window, so destroying window frees
    // it with them.
    explicit LocalSide(LocalPane::Columns columns = LocalPane::Columns::NameSizeDateType) {
        window.setObjectName(QStringLiteral("frmTransfer"));
        lvLoc->setObjectName(QStringLiteral("lvLoc"));
        pane = new LocalPane(lvLoc, dr, dir1, file1, columns, &window);
    }

    // index must be in range: topLevelItem returns null otherwise.
    QStringList row(int index) const {
        QStringList texts;
        const QTreeWidgetItem* item = lvLoc->topLevelItem(index);
        for (int column = 0; column < lvLoc->columnCount(); ++column)
            texts << item->text(column);
        return texts;
    }
    QStringList names() const {
        QStringList texts;
        for (int i = 0; i < lvLoc->topLevelItemCount(); ++i)
            texts << lvLoc->topLevelItem(i)->text(0);
        return texts;
    }

    QWidget window;
    // window is declared first, so it already exists when these member initializers parent the
    // widgets to it.
    QTreeWidget* lvLoc = new QTreeWidget(&window);
    DriveListBox* dr = new DriveListBox(&window);
    DirListBox* dir1 = new DirListBox(&window);
    FileListBox* file1 = new FileListBox(&window);
    LocalPane* pane = nullptr;
};
} // namespace

class LocalPaneTest : public QObject {
    Q_OBJECT

    Sandbox m_box;

private Q_SLOTS:
    void kilobytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 B") << qint64(0) << "0KB";
        QTest::newRow("499 B rounds down") << qint64(499) << "0KB";
        QTest::newRow("500 B rounds half away from zero") << qint64(500) << "1KB";
        QTest::newRow("999 B") << qint64(999) << "1KB";
        // Thousands of 1000, not 1024, rounded half away from zero: 1,234,567 / 1000 = 1234.567,
        // which gives 1,235.
        QTest::newRow("1,234,567 B, thousands of 1000") << qint64(1234567) << "1,235KB";
        // Five billion exceeds 32 bits, so the whole qint64 must be kept.
        QTest::newRow("4 GB and more") << qint64(5'000'000'000) << "5,000,000KB";
    }
    void kilobytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FixedFormats::kilobytes(bytes), text);
    }

    void shortDate_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        // Month/day/two-digit year, without leading zeros.
        QTest::newRow("no leading zeros") << QDate(2004, 3, 7) << "3/7/04";
        QTest::newRow("two-digit month and day") << QDate(2010, 12, 25) << "12/25/10";
        QTest::newRow("year 2000") << QDate(2000, 1, 1) << "1/1/00";
    }
    void shortDate() {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(FixedFormats::shortDate(date), text);
    }

    // Directories first, then files, each sorted without regard to case; sizes, dates and types.
    void fillShowsTheDirectory() {
        const QString dir = m_box.makeDir(QStringLiteral("fill"));
        m_box.writeFile(QStringLiteral("fill/zero.bin"), QByteArray());
        m_box.writeFile(QStringLiteral("fill/Small.txt"), QByteArray(999, 'x'));
        m_box.writeFile(QStringLiteral("fill/big.jpg"), QByteArray(1234567, '\0'));
        // A dot file that must not appear in the names below.
        m_box.writeFile(QStringLiteral("fill/.hidden"), "x");
        QDir(dir).mkdir(QStringLiteral("Beta"));
        QDir(dir).mkdir(QStringLiteral("alpha"));

        LocalSide side;
        side.dir1->setPath(dir); // the directory list's Change fills the list
        QCOMPARE(side.window.windowTitle(), QStringLiteral("Local path = ") + dir);
        QCOMPARE(side.lvLoc->columnCount(), 4);
        QCOMPARE(side.lvLoc->headerItem()->text(2), QStringLiteral("Date"));
        // Directories come before files, and case is ignored, so alpha precedes Beta and big.jpg
        // precedes Small.txt.
        QCOMPARE(side.names(), (QStringList{"alpha", "Beta", "big.jpg", "Small.txt", "zero.bin"}));
        // A directory leaves its size, date and type cells empty.
        QCOMPARE(side.row(0), (QStringList{"alpha", "", "", ""}));
        // Row 1 is the directory Beta, row 2 the file big.jpg.
        QCOMPARE(LocalPane::entryImage(side.lvLoc->topLevelItem(1)), int(LocalPane::DirectoryImage));
        QCOMPARE(LocalPane::entryImage(side.lvLoc->topLevelItem(2)), int(LocalPane::FileImage));

        const QStringList big = side.row(2);
        QCOMPARE(big.at(1), QStringLiteral("1,235KB"));
        QCOMPARE(big.at(2), FixedFormats::shortDate(QDate::currentDate())); // made just now
        QCOMPARE(big.at(3), QStringLiteral("JPEG image"));
        QCOMPARE(side.row(3).at(1), QStringLiteral("1KB"));
        QCOMPARE(side.row(4).at(1), QStringLiteral("0KB"));

        // the local photos window's list has no date
        LocalSide narrow(LocalPane::Columns::NameSizeType);
        narrow.dir1->setPath(dir);
        // Without the date column, the type moves to column 2.
        QCOMPARE(narrow.lvLoc->columnCount(), 3);
        QCOMPARE(narrow.row(2), (QStringList{"big.jpg", "1,235KB", "JPEG image"}));
    }

    // Names, sizes, dates and types show whole in a pane as narrow as the transfer window's: the
    // columns take their texts' width and the list scrolls across.
    void everyCellShowsWhole_data() {
        QTest::addColumn<LocalPane::Columns>("columns");
        QTest::newRow("transfer window") << LocalPane::Columns::NameSizeDateType;
        QTest::newRow("local photos window") << LocalPane::Columns::NameSizeType;
    }
    void everyCellShowsWhole() {
        QFETCH(LocalPane::Columns, columns);
        const QString dir = m_box.makeDir(QStringLiteral("wide"));
        m_box.writeFile(QStringLiteral("wide/CMakeLists.txt"), "x");
        m_box.writeFile(QStringLiteral("wide/a rather long photo name from the second camera.jpeg"),
                        QByteArray(1234567, '\0'));
        QDir(dir).mkdir(QStringLiteral("a directory with a long name"));
        LocalSide side(columns);
        // 268 pixels is narrower than the long name alone, so the columns must size to their texts
        // instead of fitting the view.
        side.lvLoc->resize(268, 280);
        side.window.show();
        side.dir1->setPath(dir);
        QCOMPARE(side.lvLoc->topLevelItemCount(), 3);
        const QFontMetrics metrics(side.lvLoc->font());
        const QStyle* style = side.lvLoc->style();
        // Estimated padding: the focus frame's horizontal margin plus one pixel, on both sides.
        // The first column also needs the small icon plus the same padding.
        const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, side.lvLoc) + 1);
        const int icon = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, side.lvLoc) + margins;
        QStringList cut;
        for (int row = 0; row < side.lvLoc->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = side.lvLoc->topLevelItem(row);
            for (int column = 0; column < side.lvLoc->columnCount(); ++column) {
                const int needed =
                    metrics.horizontalAdvance(item->text(column)) + margins + (column == 0 ? icon : 0);
                // Every cell too narrow is collected as "text (needed > width)", so one failure
                // names them all.
                if (needed > side.lvLoc->columnWidth(column))
                    cut << QStringLiteral("%1 (%2 > %3)")
                               .arg(item->text(column))
                               .arg(needed)
                               .arg(side.lvLoc->columnWidth(column));
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    void fileGoneBeforeItsFactsIsSkipped() {
        const QString dir = m_box.makeDir(QStringLiteral("vanish"));
        m_box.writeFile(QStringLiteral("vanish/there.txt"), "x");
        LocalSide side;
        side.dir1->setPath(dir);
        // the names as the file list read them, one removed since
        side.pane->fill({}, {QStringLiteral("gone.txt"), QStringLiteral("there.txt")});
        QCOMPARE(side.names(), QStringList{"there.txt"});
    }

    void emptyAndVanishedDirectories() {
        const QString dir = m_box.makeDir(QStringLiteral("empty"));
        LocalSide side;
        side.dir1->setPath(dir);
        QCOMPARE(side.lvLoc->topLevelItemCount(), 0);
        QCOMPARE(side.window.windowTitle(), QStringLiteral("Local path = ") + dir);

        // Removed after being shown, so the next refill finds the directory gone.
        QVERIFY(QDir(dir).removeRecursively());
        ScriptedDialogs dialogs;
        // The error box is answered OK so that it does not hold the test.
        dialogs.answer(MsgAnswer::Ok);
        side.pane->DoFIllLV();
        // The exact message text is part of the expected behaviour.
        QCOMPARE(dialogs.messageTexts(), QStringList{"Device unavailable in DoFIllLV"});
    }

    void navigation() {
        const QString dir = m_box.makeDir(QStringLiteral("nav"));
        QDir(dir).mkpath(QStringLiteral("Photos/Sub"));
        m_box.writeFile(QStringLiteral("nav/Photos/a.jpg"), "x");
        LocalSide side;
        side.dir1->setPath(dir);

        // Item 0 is Photos, the only entry, so entering it moves both the directory list and the
        // file list there.
        side.pane->enterDirectory(side.lvLoc->topLevelItem(0));
        QCOMPARE(side.dir1->Path(), dir + QStringLiteral("/Photos"));
        QCOMPARE(side.file1->Path(), dir + QStringLiteral("/Photos"));
        // Directories first: Sub before a.jpg.
        QCOMPARE(side.names(), (QStringList{"Sub", "a.jpg"}));
        // entryPath joins the current directory and the item's name.
        QCOMPARE(side.pane->entryPath(side.lvLoc->topLevelItem(1)), dir + QStringLiteral("/Photos/a.jpg"));

        side.pane->goUp();
        QCOMPARE(side.dir1->Path(), dir);
        QCOMPARE(side.window.windowTitle(), QStringLiteral("Local path = ") + dir);
        QCOMPARE(side.names(), QStringList{"Photos"});

        side.dir1->setPath(QStringLiteral("/"));
        side.pane->goUp(); // the root stays the root
        QCOMPARE(side.dir1->Path(), QStringLiteral("/"));
        QCOMPARE(side.window.windowTitle(), QStringLiteral("Local path = /"));
    }

    // A window starts in the working directory, also when that lies on another volume than the root
    // (a separate /home): the drive list then shows that volume.
    void startOpensTheWorkingDirectory_data() {
        QTest::addColumn<QString>("base"); // where the working directory is made; empty: as the test runs
        QTest::newRow("on the root volume") << QString();
        QTest::newRow("on another volume") << QStringLiteral("/dev/shm");
    }
    void startOpensTheWorkingDirectory() {
        QFETCH(QString, base);
        const QString before = QDir::currentPath();
        std::optional<QTemporaryDir> other;
        if (!base.isEmpty()) {
            // QTemporaryDir replaces the XXXXXX with random characters and removes the directory
            // when other is destroyed at the end of the function.
            other.emplace(base + QStringLiteral("/corvala-test-XXXXXX"));
            // Skipped when the directory cannot be made there or lies on the root volume after
            // all.
            if (!other->isValid() || Volumes::rootOf(other->path()) == Volumes::rootOf(QStringLiteral("/")))
                QSKIP("no second volume to work in");
            QVERIFY(QDir::setCurrent(other->path()));
        } else if (Volumes::rootOf(QDir::currentPath()) != QLatin1String("/")) {
            QSKIP("the working directory is on another volume");
        }
        const QString cwd = QDir::currentPath();
        LocalSide side;
        side.pane->start();
        // The earlier working directory is restored before the checks, so a failing QCOMPARE
        // cannot leave the process inside the temporary directory that is removed on return.
        QDir::setCurrent(before);
        // The drive list must show the volume root that holds cwd.
        QCOMPARE(side.dr->Drive(), Volumes::rootOf(cwd));
        QCOMPARE(side.dir1->Path(), cwd);
        QCOMPARE(side.window.windowTitle(), QStringLiteral("Local path = ") + cwd);
    }
};

CORVALA_TEST_MAIN(LocalPaneTest)
#include "tst_localpane.moc"
