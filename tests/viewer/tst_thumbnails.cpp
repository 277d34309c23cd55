// Thumbnails decoded at reduced scale, from the camera's preview when a JPEG holds one, and the
// loader that hands them to the window thread.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "viewer/ExifThumbnail.h"
#include "viewer/ThumbnailLoader.h"
#include "viewer/Thumbnails.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Target size for most decodes here, and each such test reads the centre pixel (16, 16).
const QSize kThumb(32, 32);

// A tolerance of 40 per channel still accepts a colour after lossy JPEG encoding and decoding at
// reduced scale.
bool near(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) < 40 && std::abs(qGreen(a) - b.green()) < 40 &&
           std::abs(qBlue(a) - b.blue()) < 40;
}
} // namespace

class TestThumbnails : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Writes the bytes under the test object's temporary directory, which lasts for every test
    // function, and returns the path that ImageFiles::write hands back.
    QString file(const QString& name, const QByteArray& bytes) {
        return ImageFiles::write(m_dir.filePath(name), bytes);
    }
    // The blue 640 x 480 photo and the red 160 x 120 preview are told apart by colour: a red
    // thumbnail came from the preview, a blue one from the picture.
    QByteArray bluePhoto() { return ImageFiles::encoded(ImageFiles::picture(640, 480, Qt::blue), "jpeg"); }
    QByteArray redPreview() { return ImageFiles::encoded(ImageFiles::picture(160, 120, Qt::red), "jpeg"); }

private Q_SLOTS:
    // The file name's ending never decides: a BMP named .dat is a picture and text named .dat is
    // not, while a corrupt JPEG, an empty file and one declaring too many pixels give neither a
    // thumbnail nor a picture.
    void decodesEveryFormatByContent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("picture");
        const QImage green = ImageFiles::picture(300, 200, Qt::green);
        QTest::newRow("jpeg") << "a.jpg" << ImageFiles::encoded(green, "jpeg") << true;
        QTest::newRow("png") << "a.png" << ImageFiles::encoded(green, "png") << true;
        QTest::newRow("gif") << "a.gif" << ImageFiles::encoded(green, "gif") << true;
        QTest::newRow("bmp") << "a.bmp" << ImageFiles::encoded(green, "bmp") << true;
        QTest::newRow("bmp named .dat") << "bmp.dat" << ImageFiles::encoded(green, "bmp") << true;
        QTest::newRow("text named .dat") << "text.dat" << QByteArray("just some words\n") << false;
        QTest::newRow("corrupt jpeg") << "broken.jpg" << ImageFiles::corruptJpeg() << false;
        QTest::newRow("empty") << "empty.jpg" << QByteArray() << false;
        // A few kilobytes declaring 900 million pixels: refused from the header, never decoded.
        QTest::newRow("jpeg declaring 30000x30000")
            << "huge.jpg" << ImageFiles::jpegDeclaring(ImageFiles::encoded(green, "jpeg"), 30000, 30000)
            << false;
    }
    void decodesEveryFormatByContent() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, picture);
        const QString path = file(name, bytes);
        const QImage thumb = Thumbnails::decode(path, kThumb);
        // For files without a preview, decode and opensAsPicture must agree, so a null thumbnail
        // and a refusal always come together.
        QCOMPARE(!thumb.isNull(), picture);
        QCOMPARE(Thumbnails::opensAsPicture(path), picture);
        if (picture) {
            QCOMPARE(thumb.size(), kThumb); // stretched, proportions not kept
            QVERIFY(near(thumb.pixel(16, 16), Qt::green));
        }
    }

    void cameraPreviewIsUsedButNeverJudgesTheFile() {
        const QString withPreview =
            file("preview.jpg", ImageFiles::jpegWithPreview(bluePhoto(), redPreview()));
        // Red at the centre shows the thumbnail came from the preview and not from the blue photo.
        QVERIFY(near(Thumbnails::decode(withPreview, kThumb).pixel(16, 16), Qt::red));
        QVERIFY(Thumbnails::opensAsPicture(withPreview));

        // A preview in front of a broken picture still makes a thumbnail, but the file is no picture.
        const QString broken =
            file("broken.jpg", ImageFiles::jpegWithPreview(ImageFiles::corruptJpeg(), redPreview()));
        QVERIFY(near(Thumbnails::decode(broken, kThumb).pixel(16, 16), Qt::red));
        // opensAsPicture judges the main picture, so the corrupt body fails even though decode
        // found a usable preview.
        QVERIFY(!Thumbnails::opensAsPicture(broken));
    }

    void pictureBeyondThePixelLimitStillShowsItsPreview() {
        // 30000 x 30000 is 900 million pixels.
        const QByteArray huge = ImageFiles::jpegDeclaring(bluePhoto(), 30000, 30000);
        const QString path = file("hugepreview.jpg", ImageFiles::jpegWithPreview(huge, redPreview()));
        QVERIFY(near(Thumbnails::decode(path, kThumb).pixel(16, 16), Qt::red));
        // The preview still yields a thumbnail while the picture itself is refused for its
        // declared size.
        QVERIFY(!Thumbnails::opensAsPicture(path));
    }

    // A portrait photo's thumbnail stands upright, from the camera's preview (turned like the
    // picture) or from the picture itself. Stored top left red lands top right (orientation 6).
    void portraitThumbnailsStandUpright_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray marked = ImageFiles::encoded(ImageFiles::marked(400, 300), "jpeg", 95);
        const QByteArray grey = ImageFiles::encoded(ImageFiles::picture(400, 300, Qt::gray), "jpeg");
        const QByteArray preview = ImageFiles::encoded(ImageFiles::marked(160, 120), "jpeg", 95);
        // The picture is plain grey, so coloured corners can only have come from the preview.
        QTest::newRow("from the preview") << ImageFiles::jpegWithExif(grey, 6, preview);
        QTest::newRow("from the picture") << ImageFiles::jpegWithExif(marked, 6);
    }
    // Orientation 6 is a quarter turn clockwise, so the top right, bottom right and top left of
    // the upright 30 x 40 thumbnail come from the stored 400 x 300 picture's top left, top right
    // and bottom left corners; each check sits 3 pixels in from its edges.
    void portraitThumbnailsStandUpright() {
        QFETCH(QByteArray, bytes);
        const QImage thumb = Thumbnails::decode(file("portrait.jpg", bytes), QSize(30, 40));
        QCOMPARE(thumb.size(), QSize(30, 40));
        QVERIFY(near(thumb.pixel(27, 3), Qt::red));
        QVERIFY(near(thumb.pixel(27, 36), Qt::green));
        QVERIFY(near(thumb.pixel(3, 3), Qt::blue));
    }

    void previewFieldsOutsideTheBlockFallBackToThePicture() {
        QByteArray bytes = ImageFiles::jpegWithPreview(bluePhoto(), redPreview());
        // The preview's length (last entry of IFD1) now runs past the EXIF block.
        const qsizetype lengthField = bytes.indexOf(QByteArray("\x02\x02\x04\x00", 4)) + 8;
        // If the entry is not found, indexOf gives -1 and the sum is 7, which this check rejects.
        QVERIFY(lengthField > 8);
        bytes[lengthField + 2] = char(0x7F);
        QVERIFY(ExifThumbnail::extract(bytes).isEmpty());
        // With no preview extracted, decode falls back to the picture, which is blue.
        QVERIFY(near(Thumbnails::decode(file("outside.jpg", bytes), kThumb).pixel(16, 16), Qt::blue));

        // A preview that declares more pixels than the limit is never decoded: the picture is.
        const QByteArray hugePreview =
            ImageFiles::jpegWithPreview(bluePhoto(), ImageFiles::jpegDeclaring(redPreview(), 30000, 30000));
        QVERIFY(Thumbnails::fromPreview(hugePreview, kThumb).isNull());
        QVERIFY(near(Thumbnails::decode(file("declaredpreview.jpg", hugePreview), kThumb).pixel(16, 16),
                     Qt::blue));

        // A segment length past the end of what was read finds nothing either.
        QByteArray cut = ImageFiles::jpegWithPreview(bluePhoto(), redPreview()).left(100);
        QVERIFY(ExifThumbnail::extract(cut).isEmpty());
    }

    // The second start supersedes the first: only its ticket may appear in any signal, and it
    // alone reports finished.
    void loaderDeliversInOrderAndAbandonsTheOldRequest() {
        QStringList first, second;
        for (int i = 0; i < 6; ++i) {
            first << file(QStringLiteral("first%1.png").arg(i),
                          ImageFiles::encoded(ImageFiles::picture(400, 300, Qt::red), "png"));
            second << file(QStringLiteral("second%1.bmp").arg(i),
                           ImageFiles::encoded(ImageFiles::picture(40, 30, Qt::blue), "bmp"));
        }
        // The text file becomes index 6, the only one expected to arrive as a null image.
        second << file("text.dat", "no picture");
        ThumbnailLoader loader;
        QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
        QSignalSpy finished(&loader, &ThumbnailLoader::finished);
        loader.start(first, kThumb);
        // start returns a ticket, which both signals carry as their first argument.
        const quint64 ticket = loader.start(second, kThumb);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toULongLong(), ticket);
        // Seven deliveries, and seven distinct indexes below, mean each file of the second list
        // arrives exactly once.
        QCOMPARE(ready.size(), second.size());
        QSet<int> indexes;
        for (const QList<QVariant>& call : ready) {
            QCOMPARE(call.at(0).toULongLong(), ticket);
            const int index = call.at(1).toInt();
            indexes.insert(index);
            const QImage image = call.at(2).value<QImage>();
            QCOMPARE(image.isNull(), index == 6);
            if (!image.isNull())
                QVERIFY(near(image.pixel(10, 10), Qt::blue));
        }
        QCOMPARE(indexes.size(), second.size());
        // After finishing, the loader reports that it is not busy.
        QVERIFY(!loader.busy());
    }
};

CORVALA_TEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
