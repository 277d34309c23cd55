/*
 * Exercises the main window's local photos window and its photo view on a screen overridden to
 * 1024 by 768. The tests cover docking beside the main window, the toolbar button that shows and
 * hides the local window, and which file names and formats a double-click displays. They also
 * cover the error for an undecodable JPEG, EXIF orientation, fitting to the viewport, and drawing
 * transparency. Photo files go into one temporary directory shared by the whole run, and
 * openPhotoDirectory points the local window's directory box there so its list shows them. init
 * builds and shows a new main window for every test and waits for it to be exposed. cleanup
 * destroys the window and clears the screen override.
 */
#include "ImageFiles.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/mainwindow/FittedPhoto.h"
#include "app/mainwindow/LocalPhotos.h"
#include "app/mainwindow/frmMain.h"
#include "platform/DirListBox.h"
#include "platform/ScreenSize.h"
#include "platform/Settings.h"
#include "platform/Twips.h"
#include "transfer/frmLocPic.h"
#include "viewer/PhotoReader.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

namespace {
// Returns the first item whose text matches the name exactly, or null when no item matches.
QTreeWidgetItem* entry(frmLocPic* window, const QString& name) {
    const auto found = window->lvLoc->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// The docked place: against the main window's right edge, top-aligned, as high as it.
bool docked(const frmMain& main, const frmLocPic* window) {
    // The frame geometry is used, so the local window's left edge sits just past the main window's
    // frame. For example, a frame at x 40 that is 508 wide puts the window at x 548, level with
    // the frame's top. The heights compared are both client heights.
    const QRect m = main.frameGeometry();
    return window->pos() == QPoint(m.x() + m.width(), m.y()) && window->height() == main.height();
}
} // namespace

class TestLocalPhotos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void loadedHiddenAndDockedAfterMoveAndResize();
    void downButtonShowsAndHides_data();
    void downButtonShowsAndHides();
    void doubleClickShowsPhotos_data();
    void doubleClickShowsPhotos();
    void corruptPhotoIsReported();
    void portraitPhotosStandUpright_data();
    void portraitPhotosStandUpright();
    void photoShownJustAfterAResizeIsFittedAtOnce();
    void transparentPhotoShowsTheBackground();

private:
    frmLocPic* localPhotos() const { return m_main->localPhotos()->holder().loaded(); }
    // The local photos window opened on the test's photo directory.
    frmLocPic* openPhotoDirectory();

    std::unique_ptr<frmMain> m_main;
    // A single directory is shared by every test in the run, so a file one test leaves behind
    // still appears in the list during later tests.
    QTemporaryDir m_photos;
};

void TestLocalPhotos::init() {
    QFile::remove(Settings::filePath());
    // The override is set before the window is built so that its first placement already uses a
    // 1024 by 768 screen.
    ScreenSize::setOverride(QSize(1024, 768));
    m_main = std::make_unique<frmMain>();
    m_main->show();
    // Waiting for exposure gives the window its real on-screen geometry before any test compares
    // positions.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestLocalPhotos::cleanup() {
    m_main.reset();
    // An empty size clears the override for whatever runs next.
    ScreenSize::setOverride({});
}

frmLocPic* TestLocalPhotos::openPhotoDirectory() {
    frmLocPic* window = localPhotos();
    // The list is read right after setPath, so setting the path must fill it before this returns.
    window->Dir1->setPath(m_photos.path());
    return window;
}

void TestLocalPhotos::loadedHiddenAndDockedAfterMoveAndResize() {
    frmLocPic* window = localPhotos();
    QVERIFY(window);
    // Right after the main window is built, the local window already exists, is hidden, and is
    // placed in the docked spot.
    QVERIFY(!window->isVisible());
    QVERIFY(docked(*m_main, window));

    m_main->move(40, 30);
    // QTRY_VERIFY is used because re-docking after a move or resize happens through events, not
    // inside the move call.
    QTRY_VERIFY(docked(*m_main, window));
    m_main->resize(500, 380);
    QTRY_VERIFY(docked(*m_main, window));
    // The window's height follows the main window's client height, which is 380 after the resize.
    QCOMPARE(window->height(), 380);

    // The list follows the window's own size: 6480 twips high gives a list 4080 high.
    window->show();
    // The conversion is done separately for the vertical axis. Whatever the pixel rounding, the
    // list must be 2400 twips shorter than the window.
    window->resize(window->width(), Twips::toPixelsY(6480));
    QCOMPARE(window->lvLoc->height(), Twips::toPixelsY(4080));
}

void TestLocalPhotos::downButtonShowsAndHides_data() {
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<bool>("narrowed");
    // 1024 wide: both fit once the main window moves to the left edge; 800 wide: it narrows too.
    QTest::newRow("1024 wide, moved left") << 1024 << false;
    QTest::newRow("800 wide, narrowed") << 800 << true;
}

void TestLocalPhotos::downButtonShowsAndHides() {
    QFETCH(int, screenWidth);
    QFETCH(bool, narrowed);
    // Only the width changes between rows; the height stays 600.
    ScreenSize::setOverride(QSize(screenWidth, 600));
    QAction* down = m_main->toolbarButton(QStringLiteral("down"));
    QVERIFY(down->isEnabled());
    down->trigger();
    frmLocPic* window = localPhotos();
    QVERIFY(window->isVisible());
    // Showing the local window moves the main window to 100 twips from the screen's left edge.
    QCOMPARE(m_main->x(), Twips::toPixelsX(100));
    // Widths with their frames: the main window narrows to the screen less this window less 150.
    const double expected =
        narrowed ? Twips::fromPixelsX(screenWidth - window->frameGeometry().width()) - 150
                 : 9930 + Twips::fromPixelsX(m_main->frameGeometry().width() - m_main->width());
    // The tolerance is one pixel's worth of twips, which absorbs rounding between the two units.
    QVERIFY(std::abs(Twips::fromPixelsX(m_main->frameGeometry().width()) - expected) <= Twips::perPixelX());
    QTRY_VERIFY(docked(*m_main, window));
    // The local window's right frame edge must stay on screen. If it does not, the message prints
    // both windows' positions and widths.
    QVERIFY2(window->frameGeometry().right() < screenWidth,
             qPrintable(QStringLiteral("main %1+%2, local %3+%4")
                            .arg(m_main->x())
                            .arg(m_main->width())
                            .arg(window->x())
                            .arg(window->width())));
    // The button toggles: a second trigger hides the window, and the View menu item shows it
    // again.
    down->trigger();
    QVERIFY(!window->isVisible());
    m_main->mnuViewLocalPhotos->trigger();
    QVERIFY(window->isVisible());
}

void TestLocalPhotos::doubleClickShowsPhotos_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("shown");
    // Only .jpg, .gif and .bmp files are displayed, in any letter case. .jpeg, .png and text files
    // leave the view unchanged.
    QTest::newRow("photo.jpg") << QStringLiteral("photo.jpg") << QByteArray("JPG") << QSize(40, 30) << true;
    QTest::newRow("PHOTO.JPG") << QStringLiteral("PHOTO.JPG") << QByteArray("JPG") << QSize(40, 30) << true;
    QTest::newRow("x.Gif") << QStringLiteral("x.Gif") << QByteArray("GIF") << QSize(1, 1) << true;
    QTest::newRow("name with a space.bmp")
        << QStringLiteral("name with a space.bmp") << QByteArray("BMP") << QSize(16, 16) << true;
    // The scroll maximum, computed in twips from the photo width, is checked here for a width the
    // row name says goes past 16 bits.
    QTest::newRow("wider than 16-bit twips")
        << QStringLiteral("wide.bmp") << QByteArray("BMP") << QSize(2400, 10) << true;
    QTest::newRow("photo.jpeg not") << QStringLiteral("photo.jpeg") << QByteArray("JPG") << QSize(40, 30)
                                    << false;
    QTest::newRow("photo.png not") << QStringLiteral("photo.png") << QByteArray("PNG") << QSize(40, 30)
                                   << false;
    QTest::newRow("notes.txt not") << QStringLiteral("notes.txt") << QByteArray() << QSize() << false;
}

void TestLocalPhotos::doubleClickShowsPhotos() {
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(bool, shown);
    const QString path = m_photos.filePath(name);
    // Rows with an empty format get a text file instead of a picture.
    if (format.isEmpty() || format == "GIF") {
        // Qt writes no GIF: a 1 x 1 one made by hand.
        static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                  "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                                  "\x00\x02\x02D\x01\x00;";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // sizeof gif - 1 drops the literal's terminating NUL, so only the picture's bytes are
        // written.
        file.write(format.isEmpty() ? QByteArray("not a picture") : QByteArray(gif, sizeof gif - 1));
    } else {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path, format.constData()));
    }
    frmLocPic* window = openPhotoDirectory();
    QTreeWidgetItem* item = entry(window, name);
    QVERIFY(item);
    // The text view is shown first so the test can see whether displaying a photo hides it.
    m_main->rtf->show();
    const QString captionBefore = m_main->windowTitle();
    // Emitting the signal directly runs the double-click handler without needing the item's screen
    // position.
    Q_EMIT window->lvLoc->itemDoubleClicked(item, 0);
    if (shown) {
        QCOMPARE(m_main->windowTitle(),
                 QStringLiteral("Corvala - Viewing ") + QDir::toNativeSeparators(path));
        QVERIFY(m_main->pic->isVisible());
        QCOMPARE(m_main->pic->size(), size);
        QVERIFY(!m_main->rtf->isVisible());
        QCOMPARE(m_main->nfo.Width(), size.width());
        // The horizontal scroll maximum is the photo width converted to twips and rounded.
        QCOMPARE(m_main->scrb->maximum(), qRound(Twips::fromPixelsX(size.width())));
    } else {
        // An unsupported file changes nothing: the caption, the hidden photo view and the visible
        // text view all stay as they were.
        QCOMPARE(m_main->windowTitle(), captionBefore);
        QVERIFY(!m_main->pic->isVisible());
        QVERIFY(m_main->rtf->isVisible());
    }
    // The file is removed so that later rows do not find it in the shared directory.
    QFile::remove(path);
}

void TestLocalPhotos::corruptPhotoIsReported() {
    QFile bad(m_photos.filePath(QStringLiteral("broken.jpg")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The file has a .jpg name, but its content is not a decodable JPEG.
    bad.write("\xff\xd8\xff\xe0 this is no JPEG at all");
    bad.close();
    frmLocPic* window = openPhotoDirectory();
    const QString captionBefore = m_main->windowTitle();
    ScriptedDialogs dialogs;
    dialogs.answer(MsgAnswer::Ok);
    Q_EMIT window->lvLoc->itemDoubleClicked(entry(window, QStringLiteral("broken.jpg")), 0);
    // The message names the form and the handler where the load failed.
    QCOMPARE(dialogs.messageTexts(),
             QStringList{QStringLiteral("Error #5 Invalid picture occurred in frmLocPic, while executing "
                                        "lvLoc_DblClick.")});
    // The failed load leaves the caption and the hidden photo view untouched.
    QCOMPARE(m_main->windowTitle(), captionBefore);
    QVERIFY(!m_main->pic->isVisible());
    bad.remove();
}

void TestLocalPhotos::portraitPhotosStandUpright_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("upright");
    // Corner colours are listed top left, top right, bottom left, bottom right.
    QTest::addColumn<QList<QColor>>("corners"); // top left, top right, bottom left, bottom right
    const QColor r = Qt::red, g = Qt::green, b = Qt::blue;
    // The row names are EXIF orientation values. 6 and 8 are quarter turns, so the 400 by 300
    // source stands upright as 300 by 400. 3 is a half turn, so it keeps its size, and only the
    // corner colours show the turn.
    QTest::newRow("6") << 6 << QSize(300, 400) << QList<QColor>{b, r, b, g};
    QTest::newRow("3") << 3 << QSize(400, 300) << QList<QColor>{b, b, g, r};
    QTest::newRow("8") << 8 << QSize(300, 400) << QList<QColor>{g, b, r, b};
}

// The main window's photo view shows a photo taken with the camera on its side upright, and its
// header reader and scroll bars take the upright size.
void TestLocalPhotos::portraitPhotosStandUpright() {
    QFETCH(int, orientation);
    QFETCH(QSize, upright);
    QFETCH(QList<QColor>, corners);
    ImageFiles::write(
        m_photos.filePath(QStringLiteral("portrait.jpg")),
        ImageFiles::jpegWithExif(ImageFiles::encoded(ImageFiles::marked(400, 300), "jpeg", 95), orientation));
    frmLocPic* window = openPhotoDirectory();
    Q_EMIT window->lvLoc->itemDoubleClicked(entry(window, QStringLiteral("portrait.jpg")), 0);
    QCOMPARE(m_main->pic->size(), upright);
    // nfo's width and height, and the vertical scroll maximum, use the upright size, not the
    // stored one.
    QCOMPARE(QSize(m_main->nfo.Width(), m_main->nfo.Height()), upright);
    QCOMPARE(m_main->scrbV->maximum(), qRound(Twips::fromPixelsY(upright.height())));
    QCOMPARE(ImageFiles::markedCorners(m_main->pic->pixmap().toImage()), corners);

    // Fitted to a viewport smaller than the photo: decoded at the fitted size, still upright.
    m_main->resize(520, 400);
    m_main->setFitToWindow(true);
    const QSize area = m_main->pic1->size();
    QVERIFY(area.width() < upright.width() || area.height() < upright.height());
    QCOMPARE(m_main->pic->size(), PhotoReader::within(upright, area));
    QCOMPARE(ImageFiles::markedCorners(m_main->pic->pixmap().toImage()), corners);

    // Ctrl+C copies the photo itself, upright at its own size, not the picture fitted to the view.
    QGuiApplication::clipboard()->clear();
    m_main->pic1->setFocus();
    // Focus is on the photo view, so Ctrl+C copies from it and the clipboard must hold the full
    // upright image.
    QTest::keyClick(m_main->pic1, Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), upright);
    QCOMPARE(ImageFiles::markedCorners(copied), corners);
    // Removing the file keeps the next row's file from sharing the list with this one.
    QFile::remove(m_photos.filePath(QStringLiteral("portrait.jpg")));
}

// Fitted, a photo shown just after a resize takes the viewport's new size at once, whatever the
// picture of the photo before was waiting for; the next smooth picture is of the new photo.
void TestLocalPhotos::photoShownJustAfterAResizeIsFittedAtOnce() {
    // Both photos are 1600 by 1200. The second carries orientation 6, so it stands upright as 1200
    // by 1600 with corners turned to match.
    const QString first = ImageFiles::write(m_photos.filePath(QStringLiteral("first.jpg")),
                                            ImageFiles::encoded(ImageFiles::marked(1600, 1200), "jpeg", 90));
    const QString second = ImageFiles::write(
        m_photos.filePath(QStringLiteral("second.jpg")),
        ImageFiles::jpegWithExif(ImageFiles::encoded(ImageFiles::marked(1600, 1200), "jpeg", 90), 6));
    const QSize upright(1200, 1600);
    const QList<QColor> corners{Qt::blue, Qt::red, Qt::blue, Qt::green};
    auto* fitted = m_main->findChild<FittedPhoto*>();
    QVERIFY(fitted);
    // The first photo is first shown fitted in a small viewport.
    m_main->resize(600, 450);
    m_main->setFitToWindow(true);
    m_main->showLocalPhoto(first);

    m_main->resize(900, 700); // the first photo's smooth picture at this size is now due
    m_main->showLocalPhoto(second);
    QSize area = m_main->pic1->size();
    // With no waiting, the second photo already has the fitted size for the new viewport, and its
    // pixmap matches the label's size.
    QCOMPARE(m_main->pic->size(), PhotoReader::within(upright, area));
    QCOMPARE(m_main->pic->pixmap().size(), m_main->pic->size());
    // grab renders the label itself, so the corners checked are what is actually drawn.
    QCOMPARE(ImageFiles::markedCorners(m_main->pic->grab().toImage()), corners);

    // The spy is attached only after the second photo is shown, so any sharpened signal it records
    // comes from the resize below.
    QSignalSpy sharpened(fitted, &FittedPhoto::sharpened);
    m_main->resize(1000, 800);
    area = m_main->pic1->size();
    // wait runs the event loop until sharpened is emitted or the wait times out.
    QVERIFY(sharpened.wait());
    // The first argument of the first emission is the smooth image.
    const QImage smooth = sharpened.first().first().value<QImage>();
    QCOMPARE(smooth.size(), PhotoReader::within(upright, area));
    QCOMPARE(ImageFiles::markedCorners(smooth), corners);
    // The label's pixmap must be that smooth image, compared after converting to the pixmap's
    // format.
    QCOMPARE(m_main->pic->pixmap().toImage(),
             smooth.convertToFormat(m_main->pic->pixmap().toImage().format()));
}

// An opaque photo is drawn without the background beneath it; a transparent one shows it.
void TestLocalPhotos::transparentPhotoShowsTheBackground() {
    // The left half is transparent and columns 20 to 39 are filled red.
    QImage half(40, 30, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            half.setPixelColor(x, y, Qt::red);
    const QString path =
        ImageFiles::write(m_photos.filePath(QStringLiteral("half.png")), ImageFiles::encoded(half, "png"));
    m_main->showLocalPhoto(path);
    const QImage drawn = m_main->pic->grab().toImage();
    // Pixel 5,5 lies in the transparent half, so it shows the label's window colour. Pixel 35,25
    // lies in the red half.
    QCOMPARE(drawn.pixelColor(5, 5), m_main->pic->palette().color(QPalette::Window));
    QCOMPARE(drawn.pixelColor(35, 25), QColor(Qt::red));
}

CORVALA_TEST_MAIN(TestLocalPhotos)
#include "tst_localphotos.moc"
