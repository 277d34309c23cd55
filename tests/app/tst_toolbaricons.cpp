#include "Sandbox.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/frmReport.h"
#include "platform/TempDirectory.h"

#include <QAction>
#include <QSet>
#include <QTest>
#include <QToolBar>

// The toolbars as the screen shows them: run once as is (device pixel ratio 1) and once with
// QT_SCALE_FACTOR=2 (ratio 2). Each button's picture is drawn at the full device size, is not blank,
// differs from its neighbours', and shows in a screenshot of the window.
namespace {
qreal expectedRatio() {
    bool ok = false;
    const qreal factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && factor > 0 ? factor : 1.0;
}

// Pixels of `region` unlike the colour at its top-left corner (the button's background).
int pixelsUnlikeBackground(const QImage& shot, const QRect& region) {
    const QRect inside = region.intersected(shot.rect());
    const QRgb background = shot.pixel(inside.topLeft());
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (shot.pixel(x, y) != background)
                ++count;
        }
    }
    return count;
}

int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 64;
    }
    return count;
}

// Checks every button of `bar` in `window`; returns how many buttons carry an icon.
int checkToolbar(QWidget* window, QToolBar* bar) {
    const qreal ratio = expectedRatio();
    [&] { QCOMPARE(window->devicePixelRatio(), ratio); }();
    const QImage shot = window->grab().toImage();
    const QSize iconSize = bar->iconSize();
    const QSize deviceSize = iconSize * ratio;
    QSet<QByteArray> pictures;
    int buttons = 0;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator() || !bar->widgetForAction(action) || action->icon().isNull())
            continue;
        ++buttons;
        const QByteArray name = action->objectName().toUtf8();
        const QImage picture = action->icon().pixmap(iconSize, ratio).toImage();
        [&] {
            QVERIFY2(picture.size() == deviceSize,
                     name + ": drawn smaller than the device size, then scaled");
            QVERIFY2(opaquePixels(picture) * 8 >= deviceSize.width() * deviceSize.height(), name + ": blank");
            const QByteArray bytes(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
            QVERIFY2(!pictures.contains(bytes), name + ": the same picture as another button");
            pictures.insert(bytes);
            const QWidget* button = bar->widgetForAction(action);
            const QRect logical(button->mapTo(window, QPoint(0, 0)), button->size());
            const QRect device(logical.topLeft() * ratio, logical.size() * ratio);
            QVERIFY2(pixelsUnlikeBackground(shot, device) * 10 >= deviceSize.width() * deviceSize.height(),
                     name + ": nothing drawn on the button in the screenshot");
        }();
    }
    return buttons;
}
} // namespace

class ToolbarIconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mainWindowToolbar() {
        TempDirectory::settle();
        frmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(checkToolbar(&w, w.tbToolBar) >= 10);
        // The window's own icon is the program's, drawn at any size the desktop asks for.
        QCOMPARE(w.windowIcon().pixmap(QSize(256, 256), 1.0).size(), QSize(256, 256));
    }

    void reportViewerToolbar() {
        frmReport viewer;
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(checkToolbar(&viewer, viewer.Toolbar1) >= 6);
    }
};

CORVALA_TEST_MAIN(ToolbarIconsTest)
#include "tst_toolbaricons.moc"
