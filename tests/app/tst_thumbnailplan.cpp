// How a remote photo's bytes become its tile: a file read whole only up to the limit, whatever its
// listing said.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "app/thumbnails/ThumbnailPlan.h"

#include <QTest>

class ThumbnailPlanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Listed small, the file has grown since: the bytes beyond the limit tell it, and its tile names
    // its kind instead of showing what its first bytes hold.
    void aFileGrownPastTheLimitIsTooLarge_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("tooLarge");
        const QImage image = ImageFiles::picture(64, 48, Qt::darkGreen);
        const QByteArray png = ImageFiles::encoded(image, "png");
        const QByteArray jpeg = ImageFiles::encoded(image, "jpeg");
        QTest::newRow("a PNG at the limit") << "a.png" << png << ThumbnailPlan::WholeLimit << false;
        QTest::newRow("a PNG grown past it") << "a.png" << png << ThumbnailPlan::WholeLimit + 1 << true;
        QTest::newRow("a JPEG without a preview, grown past it")
            << "a.jpg" << jpeg << ThumbnailPlan::WholeLimit + 1 << true;
    }
    void aFileGrownPastTheLimitIsTooLarge() {
        QFETCH(QString, name);
        QFETCH(QByteArray, picture);
        QFETCH(qint64, size);
        QFETCH(bool, tooLarge);
        // The picture, then what the file gained since it was listed (a decoder stops at its end).
        QByteArray file = picture;
        file.append(size - picture.size(), '\0');
        ThumbnailPlan plan(name, picture.size());
        while (const auto read = plan.next())
            plan.received(file.mid(read->offset, read->length));
        QCOMPARE(plan.tooLarge(), tooLarge);
        QCOMPARE(plan.decode({160, 120}).isNull(), tooLarge);
    }
};

CORVALA_TEST_MAIN(ThumbnailPlanTest)
#include "tst_thumbnailplan.moc"
