// Photos drawn upright: the one reader of the orientation a camera records, and the decoding that
// applies it (upright, stretched, fitted), with the header reader telling the same size.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "viewer/CImageInfo.h"
#include "viewer/ExifOrientation.h"
#include "viewer/PhotoReader.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Corner colours compared against ImageFiles::markedCorners; both lower corners of the stored
// picture read blue, so the unturned row below is {R, G, B, B}.
const QColor R = Qt::red, G = Qt::green, B = Qt::blue;

// Builds only a header, not a picture, so the "a TIFF file" row checks that the orientation reader
// accepts a TIFF start as well as a JPEG one.
QByteArray tiffHead(int orientation) {
    // A TIFF file's start: header, then IFD0 with the orientation as its only entry.
    QByteArray b("II*\0\x08\0\0\0", 8);
    b += QByteArray("\x01\0\x12\x01\x03\0\x01\0\0\0", 10);
    // The value is appended as one char, so this helper carries only orientations that fit in a
    // byte; the row uses 3.
    b += char(orientation);
    b += QByteArray("\0\0\0\0\0\0", 6);
    return b;
}

} // namespace

class TestPhotoReader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // One 400 by 300 marked JPEG shared by every portrait row; each row wraps it in an EXIF block
    // holding its own orientation.
    const QByteArray m_stored = ImageFiles::encoded(ImageFiles::marked(400, 300), "jpeg", 95);

private Q_SLOTS:
    // Each row pairs the bytes at a file's start with the orientation the reader must report; any
    // input it cannot use falls back to 1, under which a picture stays as stored.
    void readsTheRecordedOrientation_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("orientation");
        const QByteArray jpeg = ImageFiles::encoded(ImageFiles::picture(16, 16, Qt::gray), "jpeg");
        QTest::newRow("no EXIF block") << jpeg << 1;
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("value %d", o) << ImageFiles::jpegWithExif(jpeg, o) << o;
        QTest::newRow("big-endian block") << ImageFiles::jpegWithExif(jpeg, 6, {}, true) << 6;
        // A second embedded JPEG in the block must not stop the search: the orientation tag must
        // still be found, giving 8.
        QTest::newRow("beside a camera preview")
            << ImageFiles::jpegWithExif(jpeg, 8,
                                        ImageFiles::encoded(ImageFiles::picture(8, 8, Qt::red), "jpeg"))
            << 8;
        QTest::newRow("a value beyond 8 is taken as none") << ImageFiles::jpegWithExif(jpeg, 9) << 1;
        // Only 40 bytes are kept and the tag still lies inside them, so 6 is read; at 24 bytes, in
        // the next row, the cut falls before it and only 1 remains.
        QTest::newRow("a block cut by the end of the head still tells")
            << ImageFiles::jpegWithExif(jpeg, 6).left(40) << 6;
        QTest::newRow("cut before the tag") << ImageFiles::jpegWithExif(jpeg, 6).left(24) << 1;
        QTest::newRow("a TIFF file") << tiffHead(3) << 3;
        // Opens with the same four bytes as tiffHead but holds text after them, so the reader must
        // give 1 rather than fail.
        QTest::newRow("no picture at all") << QByteArray("II*\0 not really", 15) << 1;
        QTest::newRow("empty") << QByteArray() << 1;
    }
    void readsTheRecordedOrientation() {
        QFETCH(QByteArray, head);
        QFETCH(int, orientation);
        QCOMPARE(ExifOrientation::read(head), orientation);
    }

    // Where the stored corners land, for every orientation: stored top left red, top right green.
    void uprightMovesTheCorners_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QColor>>("expected"); // top left, top right, bottom left, bottom right
        QTest::newRow("1 as stored") << 1 << QSize(40, 30) << QList<QColor>{R, G, B, B};
        QTest::newRow("2 mirrored") << 2 << QSize(40, 30) << QList<QColor>{G, R, B, B};
        QTest::newRow("3 half turn") << 3 << QSize(40, 30) << QList<QColor>{B, B, G, R};
        QTest::newRow("4 upside down") << 4 << QSize(40, 30) << QList<QColor>{B, B, R, G};
        // Rows 5 to 8 swap the sides, 40 by 30 becoming 30 by 40; transposing keeps red top left
        // and moves green to bottom left.
        QTest::newRow("5 transposed") << 5 << QSize(30, 40) << QList<QColor>{R, B, G, B};
        // A clockwise quarter turn carries stored top left red to top right and top right green to
        // bottom right.
        QTest::newRow("6 quarter clockwise") << 6 << QSize(30, 40) << QList<QColor>{B, R, B, G};
        QTest::newRow("7 transverse") << 7 << QSize(30, 40) << QList<QColor>{B, G, B, R};
        QTest::newRow("8 quarter anticlockwise") << 8 << QSize(30, 40) << QList<QColor>{G, B, R, B};
    }
    void uprightMovesTheCorners() {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QList<QColor>, expected);
        const QImage upright = PhotoReader::upright(ImageFiles::marked(40, 30), orientation);
        QCOMPARE(upright.size(), size);
        QCOMPARE(ImageFiles::markedCorners(upright), expected);
    }

    // A portrait photo is decoded upright whole, stretched and fitted, and the header reader tells
    // the size it is drawn at.
    void portraitFilesAreReadUpright_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QList<QColor>>("expected");
        QTest::newRow("6") << 6 << QList<QColor>{B, R, B, G};
        QTest::newRow("3") << 3 << QList<QColor>{B, B, G, R};
        QTest::newRow("8") << 8 << QList<QColor>{G, B, R, B};
    }
    void portraitFilesAreReadUpright() {
        QFETCH(int, orientation);
        QFETCH(QList<QColor>, expected);
        // One file per orientation, so rows don't overwrite each other inside the shared m_dir.
        const QString path = ImageFiles::write(m_dir.filePath(QStringLiteral("o%1.jpg").arg(orientation)),
                                               ImageFiles::jpegWithExif(m_stored, orientation));
        const QSize upright = ExifOrientation::swapsSides(orientation) ? QSize(300, 400) : QSize(400, 300);
        QCOMPARE(PhotoReader::orientationOf(path), orientation);

        const QImage whole = PhotoReader::read(path);
        QCOMPARE(whole.size(), upright);
        QCOMPARE(ImageFiles::markedCorners(whole), expected);

        // A requested size is taken exactly, not fitted: 60 by 50 matches neither upright shape,
        // yet the corners land as in the whole picture.
        const QImage stretched = PhotoReader::read(path, QSize(60, 50));
        QCOMPARE(stretched.size(), QSize(60, 50));
        QCOMPARE(ImageFiles::markedCorners(stretched), expected);

        // full receives the upright size of the whole picture, while the image is fitted: 300 by
        // 400 into 150 by 150 scales by 150 / 400 = 0.375, so its height is 150.
        QSize full;
        const QImage fitted = PhotoReader::readWithin(path, QSize(150, 150), &full);
        QCOMPARE(full, upright);
        QCOMPARE(fitted.size(), PhotoReader::within(upright, QSize(150, 150)));
        QCOMPARE(ImageFiles::markedCorners(fitted), expected);

        CImageInfo info;
        info.ReadImageInfo(path);
        QCOMPARE(QSize(info.Width(), info.Height()), upright);
    }

    void withinKeepsProportionsAndNeverEnlarges_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("wide into a square") << QSize(1600, 1200) << QSize(800, 800) << QSize(800, 600);
        QTest::newRow("tall into a wide area") << QSize(1200, 1600) << QSize(800, 600) << QSize(450, 600);
        QTest::newRow("smaller stays its size") << QSize(300, 200) << QSize(800, 600) << QSize(300, 200);
        // 10000 by 10 at scale 0.01 would be 100 by 0.1; the height is kept at 1 pixel.
        QTest::newRow("a sliver keeps a pixel") << QSize(10000, 10) << QSize(100, 100) << QSize(100, 1);
        QTest::newRow("an empty area gives a pixel") << QSize(40, 30) << QSize(0, 0) << QSize(1, 1);
    }
    void withinKeepsProportionsAndNeverEnlarges() {
        QFETCH(QSize, picture);
        QFETCH(QSize, area);
        QFETCH(QSize, fitted);
        QCOMPARE(PhotoReader::within(picture, area), fitted);
    }

    void noPictureReadsAsNull() {
        const QString text = ImageFiles::write(m_dir.filePath(QStringLiteral("x.png")), "just words\n");
        QVERIFY(PhotoReader::read(text).isNull());
        // full starts at an odd value; only the null image is checked here, not what full holds
        // afterwards.
        QSize full(-5, -5);
        QVERIFY(PhotoReader::readWithin(text, QSize(100, 100), &full).isNull());
        QVERIFY(PhotoReader::read(m_dir.filePath(QStringLiteral("missing.jpg"))).isNull());
    }
};

CORVALA_TEST_MAIN(TestPhotoReader)
#include "tst_photoreader.moc"
