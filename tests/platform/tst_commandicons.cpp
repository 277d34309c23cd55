#include "Sandbox.h"
#include "platform/CommandIcons.h"

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTest>

namespace {
// Enough drawn pixels, in more than one colour: a picture, not a blank or a flat square.
bool looksDrawn(const QImage& image) {
    int drawn = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 64) {
                ++drawn;
                colours.insert(pixel);
            }
        }
    }
    return drawn * 8 >= image.width() * image.height() && colours.size() >= 2;
}
} // namespace

class CommandIconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every command's picture is drawn anew at each size a toolbar or window asks for (16 pixels at
    // 100, 125, 150 and 200 %, the menu's 48 and 256), never a small bitmap scaled up or left small.
    void everyIconIsAVectorPictureAtEverySize() {
        const QList<CommandIcon> all = allCommandIcons();
        QVERIFY(all.size() >= 20);
        for (CommandIcon which : all) {
            const QIcon icon = commandIcon(which);
            const QByteArray name = QByteArray::number(int(which));
            QVERIFY2(!icon.isNull(), name);
            for (int side : {16, 20, 24, 32, 48, 256}) {
                const QPixmap picture = icon.pixmap(QSize(side, side), 1.0);
                QVERIFY2(picture.size() == QSize(side, side), name + " at " + QByteArray::number(side));
                QVERIFY2(looksDrawn(picture.toImage()), name + " at " + QByteArray::number(side));
            }
            // At a device pixel ratio of 2, a 16-pixel icon is drawn with 32 device pixels.
            const QPixmap doubled = icon.pixmap(QSize(16, 16), 2.0);
            QCOMPARE(doubled.size(), QSize(32, 32));
            QCOMPARE(doubled.devicePixelRatio(), 2.0);
        }
    }

    void theEditCommandsHaveTheirOwnPictures() {
        QSet<QByteArray> seen;
        for (CommandIcon which : {CommandIcon::Open, CommandIcon::Print, CommandIcon::Cut, CommandIcon::Copy,
                                  CommandIcon::Paste, CommandIcon::Delete, CommandIcon::DeleteFile}) {
            const QImage image = commandIcon(which).pixmap(QSize(32, 32), 1.0).toImage();
            const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
            QVERIFY2(!seen.contains(bytes), QByteArray::number(int(which)));
            seen.insert(bytes);
        }
    }
};

CORVALA_TEST_MAIN(CommandIconsTest)
#include "tst_commandicons.moc"
