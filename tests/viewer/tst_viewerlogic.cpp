// The viewer's plain rules: the path splitter and the arithmetic of lots, panels and cells.
#include "ErrorCapture.h"
#include "Sandbox.h"
#include "viewer/ImageLots.h"
#include "viewer/ImageTable.h"
#include "viewer/PathSection.h"
#include "viewer/ZoomRules.h"

#include <QApplication>
#include <QMutex>
#include <QTest>

using namespace ImageLots;

class TestViewerLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Type 0 is a drive prefix or nothing; type 1 the directory with leading and trailing
    // separators, or nothing when there is no separator; type 2 the name through its first
    // extension, so my.pic.jpg gives my.pic and a trailing dot is dropped; type 3 the name before
    // its first dot. Dots inside directory names never count.
    void pathSection_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        const QString file = QStringLiteral("/photos/a.jpg");
        QTest::newRow("no drive") << file << 0 << QString();
        QTest::newRow("directory keeps both separators") << file << 1 << QStringLiteral("/photos/");
        QTest::newRow("file name") << file << 2 << QStringLiteral("a.jpg");
        QTest::newRow("name part") << file << 3 << QStringLiteral("a");
        QTest::newRow("drive letter") << QStringLiteral("c:/photos/a.jpg") << 0 << QStringLiteral("c:");
        QTest::newRow("directory after a drive")
            << QStringLiteral("c:/photos/a.jpg") << 1 << QStringLiteral("/photos/");
        QTest::newRow("two dots: name and first extension")
            << QStringLiteral("/d/my.pic.jpg") << 2 << QStringLiteral("my.pic");
        QTest::newRow("two dots: name part") << QStringLiteral("/d/my.pic.jpg") << 3 << QStringLiteral("my");
        QTest::newRow("no separator: no directory") << QStringLiteral("a.jpg") << 1 << QString();
        QTest::newRow("no separator: whole name") << QStringLiteral("a.jpg") << 2 << QStringLiteral("a.jpg");
        QTest::newRow("final dot dropped") << QStringLiteral("/d/name.") << 2 << QStringLiteral("name");
        QTest::newRow("no extension") << QStringLiteral("/d/noext") << 3 << QStringLiteral("noext");
        QTest::newRow("dot in a directory name stays")
            << QStringLiteral("/my.dir/file") << 1 << QStringLiteral("/my.dir/");
        QTest::newRow("file below a dotted directory")
            << QStringLiteral("/my.dir/file") << 2 << QStringLiteral("file");
    }
    void pathSection() {
        QFETCH(QString, path);
        QFETCH(int, type);
        QFETCH(QString, expected);
        QCOMPARE(PathSection(path, type), expected);
    }
    // Types outside 0 to 3, here 4 and -1, each raise error number 1.
    void pathSectionRefusesOtherTypes() {
        QCOMPARE(errorNumberOf([] { PathSection(QStringLiteral("/a.jpg"), 4); }), 1);
        QCOMPARE(errorNumberOf([] { PathSection(QStringLiteral("/a.jpg"), -1); }), 1);
    }

    // Lots hold 48 images: 100000 images need 2084 lots, because 2083 x 48 = 99984 leaves 16 for
    // the last; counts above 65535 must not wrap. The total label is singular without a full stop
    // for one lot and plural with a full stop otherwise.
    void lots_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("lots");
        QTest::addColumn<int>("lastLot");
        QTest::addColumn<QString>("totalLabel");
        QTest::addColumn<QString>("lastLotLabel");
        QTest::newRow("48: one full lot")
            << 48 << 1 << 48 << QStringLiteral("Total images: 48,  contained in 1 lot")
            << QStringLiteral("Images in current lot: 48  (max 48 per lot)");
        QTest::newRow("49: second lot of one")
            << 49 << 2 << 1 << QStringLiteral("Total images: 49,  contained in 2 lots.")
            << QStringLiteral("Images in current lot: 1  (max 48 per lot)");
        QTest::newRow("96: exactly two")
            << 96 << 2 << 48 << QStringLiteral("Total images: 96,  contained in 2 lots.")
            << QStringLiteral("Images in current lot: 48  (max 48 per lot)");
        QTest::newRow("no 16-bit limit")
            << 100000 << 2084 << 16 << QStringLiteral("Total images: 100000,  contained in 2084 lots.")
            << QStringLiteral("Images in current lot: 16  (max 48 per lot)");
    }
    void lots() {
        QFETCH(int, total);
        QFETCH(int, lots);
        QFETCH(int, lastLot);
        QCOMPARE(lotCount(total), lots);
        QCOMPARE(imagesInLot(total, lots), lastLot);
        // Lot 1 always holds the first min(total, 48) images.
        QCOMPARE(imagesInLot(total, 1), std::min(total, 48));
        QTEST(totalText(total), "totalLabel");
        QTEST(lotText(lastLot), "lastLotLabel");
    }

    // The rows fit floor(n / 12) + 1 panels capped at 4: 11 images enable 1 panel, while exactly
    // 12 already enable 2.
    void panelButtons_data() {
        QTest::addColumn<int>("inLot");
        QTest::addColumn<int>("enabled");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("11") << 11 << 1;
        QTest::newRow("12") << 12 << 2;
        QTest::newRow("13") << 13 << 2;
        QTest::newRow("36") << 36 << 4;
        QTest::newRow("48") << 48 << 4;
    }
    void panelButtons() {
        QFETCH(int, inLot);
        QTEST(enabledPanelButtons(inLot), "enabled");
    }

    // Thumbnail origins step 64 pixels per column and 84 per row: (2, 4) is at (16 + 3 x 64, 16 +
    // 84) = (208, 100).
    void cellGeometry() {
        QCOMPARE(thumbnailOrigin(1, 1), QPoint(16, 16));
        QCOMPARE(thumbnailOrigin(2, 4), QPoint(208, 100));
        QCOMPARE(captionOrigin(1, 1), QPoint(9, 50));
        QCOMPARE(selectionRect(1, 1), QRect(QPoint(5, 14), QPoint(59, 70)));
        // The last row of panel p ends inside the panel's 252 pixels.
        for (int p = 0; p < Panels; ++p) {
            // A panel spans three rows, 3 x 84 = 252 pixels, so row 3p + 1 starts 252 p below row
            // 1.
            QCOMPARE(thumbnailOrigin(3 * p + 1, 1).y() - 16, 252 * p);
            QVERIFY(selectionRect(3 * p + 3, 1).bottom() < 252 * (p + 1));
        }
    }

    // The rows fit hit cells 84 pixels high and 68 wide, counted from zero: (80, 270) lies in row
    // floor(270 / 84) + 1 = 4 and column 2, giving seq (4 - 1) x 4 + 2 = 14. A cell beyond the
    // images in the lot gives seq 0.
    void getpicSeq_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("inLot");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("seq");
        QTest::newRow("first cell") << QPoint(20, 20) << 48 << 1 << 1 << 1;
        QTest::newRow("row 4, column 2") << QPoint(80, 270) << 48 << 4 << 2 << 14;
        QTest::newRow("cell borders: 68 and 84 start the next") << QPoint(68, 84) << 48 << 2 << 2 << 6;
        QTest::newRow("last cell") << QPoint(271, 1007) << 48 << 12 << 4 << 48;
        // Column 2 would be image 2, but the lot holds only 1.
        QTest::newRow("behind the last image") << QPoint(80, 20) << 1 << 1 << 2 << 0;
    }
    void getpicSeq() {
        QFETCH(QPoint, at);
        QFETCH(int, inLot);
        const Cell cell = GetpicSeq(at.x(), at.y(), CanvasSize, inLot);
        QTEST(cell.row, "row");
        QTEST(cell.column, "column");
        QTEST(cell.seq, "seq");
    }

    // The index counts from 0 across all lots. For index 61, lot 2 starts at 48, and 61 - 48 = 13
    // gives row 13 / 4 + 1 = 4, column 13 % 4 + 1 = 2, panel (4 - 1) / 3 = 1 and scroll 252 x 1.
    void placeOfImage_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("lot");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("scroll");
        QTest::newRow("1st") << 0 << 1 << 1 << 1 << 0 << 0;
        QTest::newRow("14th: second panel") << 13 << 1 << 4 << 2 << 1 << 252;
        QTest::newRow("48th: last panel") << 47 << 1 << 12 << 4 << 3 << 756;
        QTest::newRow("49th: lot 2 at the top") << 48 << 2 << 1 << 1 << 0 << 0;
        QTest::newRow("62nd: lot 2, row 4, column 2") << 61 << 2 << 4 << 2 << 1 << 252;
    }
    void placeOfImage() {
        QFETCH(int, index);
        const Place place = placeOf(index);
        QTEST(place.lot, "lot");
        QTEST(place.row, "row");
        QTEST(place.column, "column");
        QTEST(place.panel, "panel");
        QTEST(place.scroll, "scroll");
    }

    // The caption is the file name before its first dot, cut to 8 characters.
    void captions_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("caption");
        QTest::newRow("before the first dot")
            << QStringLiteral("/d/holiday.photo.jpg") << QStringLiteral("holiday");
        QTest::newRow("cut to 8") << QStringLiteral("/d/verylongname.jpg") << QStringLiteral("verylong");
    }
    void captions() {
        QFETCH(QString, file);
        QTEST(caption(file), "caption");
    }

    // The value is a change in area, in percent, measured from the original: each side scales by
    // sqrt(1 + value / 100). So +50 gives 640 x 1.2247 = 784, +100 gives sqrt(2) and 905 x 679
    // whatever is shown, and +800 gives a factor of 3. A refusal returns an invalid size with its
    // message; a success returns an empty refusal.
    void zoomSteps_data() {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<int>("value");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QString>("refusal");
        const QSize photo(640, 480);
        QTest::newRow("+50") << photo << photo << 50 << QSize(784, 588) << QString();
        QTest::newRow("+100 after +50") << photo << QSize(784, 588) << 100 << QSize(905, 679) << QString();
        // Factor 2 would give 1280 x 960, beyond 1024 x 768.
        QTest::newRow("+300 reaches the screen")
            << photo << QSize(905, 679) << 300 << QSize() << "Will exceed max allowed 1024/768 pixels";
        QTest::newRow("-75") << photo << photo << -75 << QSize(320, 240) << QString();
        QTest::newRow("+800 factor 3")
            << QSize(100, 50) << QSize(100, 50) << 800 << QSize(300, 150) << QString();
        QTest::newRow("original larger than the screen")
            << QSize(2000, 100) << QSize(2000, 100) << 50 << QSize()
            << "Orig image width/height already exceeded the maximum allowed (1024/768 pixels)";
        QTest::newRow("shown already at the screen")
            << photo << QSize(1024, 700) << 50 << QSize()
            << "Image width/height cannot exceed the maximum allowed (1024/768 pixels)";
        QTest::newRow("screen-size original shown at it")
            << QSize(1024, 768) << QSize(1024, 768) << 50 << QSize()
            << "Image width/height exceeded the max allowed (1024/768 pixels)";
        // Factor 0.5 would give 10 x 10, below 16.
        QTest::newRow("20x20 at -75")
            << QSize(20, 20) << QSize(20, 20) << -75 << QSize() << "Will fall below min allowed 16/16 pixels";
        // The original's side is already at the minimum of 16, and that check comes before the
        // computed size, hence its own message.
        QTest::newRow("16x300 never shrinks")
            << QSize(16, 300) << QSize(16, 300) << -25 << QSize()
            << "Image width/height below the minimum allowed (16/16 pixels)";
        QTest::newRow("shown at the minimum")
            << QSize(40, 40) << QSize(16, 16) << -25 << QSize()
            << "Image width/height cannot go below the minimum allowed (16/16 pixels)";
        // +0 returns the original even while a smaller size is shown.
        QTest::newRow("+0 is the original") << photo << QSize(320, 240) << 0 << photo << QString();
    }
    void zoomSteps() {
        QFETCH(QSize, original);
        QFETCH(QSize, shown);
        QFETCH(int, value);
        const ZoomRules::Step step = ZoomRules::zoom(original, shown, QSizeF(1024, 768), value);
        QTEST(step.refusal, "refusal");
        QTEST(step.size, "expected");
    }

    // The third argument is the smallest side allowed after fitting.
    void fitIn() {
        // 1 % steps: 1000 x 500 into 300 x 300 stops at 30 % (k = 70).
        QCOMPARE(ZoomRules::fitIn(QSize(1000, 500), QSize(300, 300), 16), QSize(300, 150));
        QCOMPARE(ZoomRules::fitIn(QSize(200, 100), QSize(300, 300), 16), QSize(200, 100));
        // 1000 x 50 would be 15 pixels high at the width that fits.
        QCOMPARE(ZoomRules::fitIn(QSize(1000, 50), QSize(300, 300), 16), std::nullopt);
        // At 30 %, 1000 x 100 is 30 pixels high, below 32; 1000 x 110 gives 33.
        QCOMPARE(ZoomRules::fitIn(QSize(1000, 100), QSize(300, 300), 32), std::nullopt);
        QCOMPARE(ZoomRules::fitIn(QSize(1000, 110), QSize(300, 300), 32), QSize(300, 33));
    }

    // Under *.*, the TXT and EXE endings are skipped without asking, whatever their case, and
    // every other file is put to the predicate, which keeps all but b.dat.
    void tableUnderAllFilesSkipsEndingsAndAsksTheRest() {
        const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("notes.TXT"), QStringLiteral("b.dat"),
                                QStringLiteral("run.exe"), QStringLiteral("c.dat")};
        // The predicate locks a mutex and the list is sorted before comparing, so the check holds
        // whatever thread or order the calls come in.
        QStringList asked;
        QMutex mutex;
        const ImageTable table =
            ImageTable::build(QStringLiteral("/"), names, QStringLiteral("*.*"), [&](const QString& p) {
                QMutexLocker lock(&mutex);
                asked.append(p);
                return !p.endsWith(QLatin1String("b.dat"));
            });
        asked.sort();
        QCOMPARE(asked,
                 (QStringList{QStringLiteral("/a.jpg"), QStringLiteral("/b.dat"), QStringLiteral("/c.dat")}));
        QCOMPARE(table.ImagesTotal(), 2);
        // A root directory gets no second separator.
        QCOMPARE(table.row(0).FullPath, QStringLiteral("/a.jpg"));
        QCOMPARE(table.row(1).FullPath, QStringLiteral("/c.dat"));
        // FileIndex keeps c.dat's place, 4, in the given names, while Seq 1 matches its row among
        // the kept files.
        QCOMPARE(table.row(1).FileIndex, 4);
        QCOMPARE(table.row(1).Seq, 1);
        QCOMPARE(table.findPath(QStringLiteral("/c.dat")), 1);
        // A file the predicate refused is not in the table, so findPath gives -1.
        QCOMPARE(table.findPath(QStringLiteral("/b.dat")), -1);

        // A specific pattern takes every listed file without opening it.
        const ImageTable plain = ImageTable::build(QStringLiteral("/d"), names, QStringLiteral("*.jpg"),
                                                   [](const QString&) -> bool { qFatal("opened"); });
        // qFatal aborts on any call, so every listed name, including run.exe at row 3, must be
        // taken without opening it.
        QCOMPARE(plain.ImagesTotal(), names.size());
        QCOMPARE(plain.row(3).FullPath, QStringLiteral("/d/run.exe"));
    }
};

CORVALA_TEST_MAIN(TestViewerLogic)
#include "tst_viewerlogic.moc"
