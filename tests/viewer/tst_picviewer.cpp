// The local image viewer driven as a user drives it: real image files made here, real windows.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/mainwindow/frmMain.h"
#include "platform/DirListBox.h"
#include "platform/FileListBox.h"
#include "platform/ScreenSize.h"
#include "platform/TempDirectory.h"
#include "viewer/ImageLots.h"
#include "viewer/ImageSurface.h"
#include "viewer/ImageViewport.h"
#include "viewer/ImageZoom.h"
#include "viewer/ImagesPanel.h"
#include "viewer/PicViewerLauncher.h"
#include "viewer/SearchPanel.h"
#include "viewer/ThumbnailCanvas.h"
#include "viewer/ThumbnailLoader.h"
#include "viewer/frmPicViewer.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// An 8 by 6 picture drawn with the given colour; the tests that show it expect the size label "w=8
// h=6".
QByteArray tinyPicture(const char* format = "png", QColor colour = Qt::green) {
    return ImageFiles::encoded(ImageFiles::picture(8, 6, colour), format);
}

// A directory below the sandbox holding the given files.
QString directoryWith(const QString& name, const QList<std::pair<QString, QByteArray>>& files) {
    // One temporary root for the whole run, made on the first call and removed when the process
    // ends; every test directory lies below it.
    static QTemporaryDir root;
    const QString dir = root.filePath(name);
    // mkpath also succeeds for an existing directory, so a reused name such as "empty" gives the
    // same directory, still holding the files written earlier.
    QDir().mkpath(dir);
    for (const auto& [file, bytes] : files)
        ImageFiles::write(dir + QLatin1Char('/') + file, bytes);
    return dir;
}

// A directory of `count` small bitmaps img_000.bmp, img_001.bmp, ...
QString directoryOfImages(int count) {
    QList<std::pair<QString, QByteArray>> files;
    const QByteArray bytes = tinyPicture("bmp");
    for (int i = 0; i < count; ++i)
        files.append({QStringLiteral("img_%1.bmp").arg(i, 3, 10, QLatin1Char('0')), bytes});
    // The name carries the count: calls with different counts get separate directories, while
    // equal counts share one.
    return directoryWith(QStringLiteral("images%1").arg(count), files);
}

void choosePattern(frmPicViewer& w, const QString& pattern) {
    // Chosen by visible text; findText gives -1 for a pattern not in the box, and index -1 leaves
    // nothing chosen.
    w.cboPattern->setCurrentIndex(w.cboPattern->findText(pattern));
}

void openDirectory(frmPicViewer& w, const QString& dir) {
    w.DirList->setPath(dir);
}

// Selects a file as a click in the file list does.
void clickFile(frmPicViewer& w, int index) {
    w.FilList->setListIndex(index);
}

// Position of a name in the file list, or -1 when it is not listed.
int fileIndexOf(frmPicViewer& w, const QString& name) {
    for (int i = 0; i < w.FilList->ListCount(); ++i) {
        if (w.FilList->List(i) == name)
            return i;
    }
    return -1;
}

void waitForLot(frmPicViewer& w) {
    // Polls for up to 10 seconds until the thumbnail loader reports itself idle, so canvas pixels
    // are read only after the lot is drawn.
    QTRY_VERIFY_WITH_TIMEOUT(!w.images->loader->busy(), 10000);
}

QPoint cellCentre(int row, int column) {
    // Centre of a thumbnail cell, 16 pixels in from its origin on both axes; rows and columns
    // count from 1, four columns to a row.
    return ImageLots::thumbnailOrigin(row, column) + QPoint(16, 16);
}

QRgb canvasPixel(frmPicViewer& w, QPoint at) {
    // Reads the images panel's drawing surface, in canvas coordinates.
    return w.images->picListX->surface().pixel(at);
}

} // namespace

// Each case builds a directory with the helpers above, opens a viewer over it and checks what a
// user would see; a ScriptedDialogs object in each case records the message boxes and gives the
// answers queued before the action that opens them.
class TestPicViewer : public QObject {
    Q_OBJECT
    std::unique_ptr<frmPicViewer> open(const QString& dir) {
        // The viewer starts in the current directory, which opensInItsStartState checks through
        // DirList, so it is set before the window is built.
        QDir::setCurrent(dir);
        auto w = std::make_unique<frmPicViewer>();
        // Shown so that isVisible on child widgets can be checked: a child of a hidden window
        // reports itself invisible.
        w->show();
        return w;
    }

private Q_SLOTS:
    void initTestCase() {
        TempDirectory::settle();
        // Fixes the screen at 1024 by 768, the limit quoted by the zoom refusals below.
        ScreenSize::setOverride(QSize(1024, 768));
    }

    void opensInItsStartState() {
        ScriptedDialogs dialogs;
        const QString dir = directoryWith(
            QStringLiteral("start"),
            {{"a.bmp", tinyPicture("bmp")}, {"b.BMP", tinyPicture("bmp")}, {"c.jpg", tinyPicture("jpeg")}});
        auto w = open(dir);
        QCOMPARE(w->windowTitle(), QStringLiteral("Local Image Viewer"));
        // Equal minimum and maximum mean the window cannot be resized.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QStringList patterns;
        for (int i = 0; i < w->cboPattern->count(); ++i)
            patterns << w->cboPattern->itemText(i);
        QCOMPARE(patterns, (QStringList{"*.bmp", "*.gif", "*.jpeg", "*.jpg", "*.ico", "*.cur", "*.wfm",
                                        "*.emf", "*.*"}));
        QCOMPARE(w->cboPattern->currentText(), QStringLiteral("*.bmp"));
        QCOMPARE(w->search->cboSearchPattern->currentText(), QStringLiteral("*.bmp"));
        QCOMPARE(w->DirList->Path(), dir);
        QCOMPARE(w->lblFilesCount->text(), QStringLiteral("Files in dir: 2"));
        QCOMPARE(w->images->lblImagesPanelDir->text(), dir);
        QVERIFY(w->optMode[0]->isChecked());
        // Mode 0 is the images panel: its frame shows while the search frame stays hidden.
        QVERIFY(w->images->fraImagesPanel->isVisible() && !w->search->fraSearch->isVisible());
        // Auto images starts on: the On button shows and the manual list button is disabled.
        QVERIFY(w->images->cmdAutoImagesOn->isVisible() && !w->images->cmdAutoImagesOff->isVisible());
        QVERIFY(!w->images->cmdListImages->isEnabled());
        QVERIFY(!w->lblSearchInProgress->isVisible() && !w->search->cmdStopSearch->isVisible());
        QVERIFY(!w->zoom->picFitInLargeContainer->isVisible());
        QCOMPARE(w->viewport->cboResize->count(), 20);
        QCOMPARE(w->viewport->cboResize->currentText(), QStringLiteral("+0"));
        QVERIFY(!w->viewport->cboResize->isVisible());
        QVERIFY(w->state.CurPicFile.isEmpty());
        // The two bitmaps are the panel's images, drawn at once.
        QCOMPARE(w->images->cboPicListLot->count(), 1);
        // For a single lot the label reads "lot" with no full stop; the plural, in lots_data, ends
        // in "lots.".
        QCOMPARE(w->images->lblPicsCount->text(), QStringLiteral("Total images: 2,  contained in 1 lot"));
        waitForLot(*w);
        // No picture shown: the viewport's bars do not scroll.
        QCOMPARE(w->viewport->HscrView->maximum(), 0);
        QCOMPARE(w->viewport->VScrView->maximum(), 0);
        // Every documented control is there under its name.
        for (const char* name : {"cboPattern",
                                 "drvList",
                                 "DirList",
                                 "FilList",
                                 "lblFilesCount",
                                 "lblFilListHelp",
                                 "lblPicSize",
                                 "cboResize",
                                 "cmdOrigSize",
                                 "piccmdOrigSizeContainer",
                                 "cmdFitInLarge",
                                 "piccmdFitInLargeContainer",
                                 "cmdFitIn",
                                 "piccmdFitInContainer",
                                 "picViewZ",
                                 "picViewX",
                                 "picCopy",
                                 "VScrView",
                                 "HscrView",
                                 "lblPicViewHelp",
                                 "optMode(0)",
                                 "optMode(1)",
                                 "fraImagesPanel",
                                 "fraSearch",
                                 "lblSearchInProgress",
                                 "picFitInLargeContainer",
                                 "picFitInLarge",
                                 "cmdFitInLargeExit",
                                 "picAuto",
                                 "picTemp",
                                 "cmdExit2",
                                 "lblImagesPanelDir",
                                 "cmdAutoImagesOn",
                                 "cmdAutoImagesOff",
                                 "cmdListImages",
                                 "lblPicsCount",
                                 "lblPicsOnPanel",
                                 "cboPicListLot",
                                 "picListZ",
                                 "picListX",
                                 "VscrPicList",
                                 "cmdPanelRef(0)",
                                 "cmdPanelRef(3)",
                                 "lblImagesPanelHelp",
                                 "cboSearchPattern",
                                 "lblSearchPanelDir",
                                 "lblSearchPanelHelp"})
            QVERIFY2(w->findChild<QWidget*>(QLatin1String(name)), name);
        // Starting up must open no dialog.
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void fileClickShowsTheOriginalSize() {
        ScriptedDialogs dialogs;
        const QString dir = directoryWith(
            QStringLiteral("click"),
            {{"photo.jpg", ImageFiles::encoded(ImageFiles::picture(640, 480, Qt::blue), "jpeg")}});
        auto w = open(dir);
        // Under the default "*.bmp" the JPEG is not listed, so the pattern is changed before index
        // 0 is clicked.
        choosePattern(*w, QStringLiteral("*.jpg"));
        clickFile(*w, 0);
        QCOMPARE(w->viewport->lblPicSize->text(), QStringLiteral("w=640  h=480"));
        QCOMPARE(w->state.CurPicFile, dir + QStringLiteral("/photo.jpg"));
        // At "+0" the picture widget takes the image's exact size.
        QCOMPARE(w->viewport->picViewX->size(), QSize(640, 480));
        QVERIFY(w->viewport->cboResize->isVisible() && w->viewport->piccmdOrigSizeContainer->isVisible());
        // The bars reach exactly the image's hidden part.
        const QSize view = w->viewport->viewportSize();
        // Each bar's maximum is the hidden part: 640 less the visible width, 480 less the visible
        // height.
        QCOMPARE(w->viewport->HscrView->maximum(), 640 - view.width());
        QCOMPARE(w->viewport->VScrView->maximum(), 480 - view.height());
        // Scrolling moves the picture widget itself: a bar value of 100 puts its left edge at
        // -100.
        w->viewport->HscrView->setValue(100);
        QCOMPARE(w->viewport->picViewX->x(), -100);
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void fitButtonsShowOnlyForImagesLargerThanTheViewport_data() {
        QTest::addColumn<QSize>("extra");
        QTest::addColumn<bool>("shown");
        // Only an image strictly larger in some direction shows both Fit In buttons; equal or
        // smaller hides them.
        QTest::newRow("equal to the viewport") << QSize(0, 0) << false;
        QTest::newRow("one pixel wider") << QSize(1, 0) << true;
        QTest::newRow("one pixel higher") << QSize(0, 1) << true;
        QTest::newRow("smaller") << QSize(-100, -100) << false;
    }
    void fitButtonsShowOnlyForImagesLargerThanTheViewport() {
        QFETCH(QSize, extra);
        QFETCH(bool, shown);
        ScriptedDialogs dialogs;
        // A first viewer over an empty directory measures the viewport, and each row's picture is
        // made that size plus the row's extra.
        auto w = open(directoryWith(QStringLiteral("empty"), {}));
        const QSize size = w->viewport->viewportSize() + extra;
        // Named after the size, so each row writes its own file.
        const QString dir = directoryWith(
            QStringLiteral("fit_%1x%2").arg(size.width()).arg(size.height()),
            {{"fit.png",
              ImageFiles::encoded(ImageFiles::picture(size.width(), size.height(), Qt::red), "png")}});
        openDirectory(*w, dir);
        choosePattern(*w, QStringLiteral("*.*"));
        clickFile(*w, 0);
        QCOMPARE(w->viewport->lblPicSize->text(),
                 QStringLiteral("w=%1  h=%2").arg(size.width()).arg(size.height()));
        QCOMPARE(w->viewport->piccmdFitInContainer->isVisible(), shown);
        QCOMPARE(w->viewport->piccmdFitInLargeContainer->isVisible(), shown);
    }

    void invalidFilesGiveTheirMessages() {
        ScriptedDialogs dialogs;
        const QString dir =
            directoryWith(QStringLiteral("invalid"), {{"good.jpg", tinyPicture("jpeg")},
                                                      {"broken.jpg", ImageFiles::corruptJpeg()},
                                                      {"text.dat", "plain words"}});
        auto w = open(dir);
        // Only the two JPEGs match "*.jpg"; text.dat stays unlisted until "*.*" is chosen.
        choosePattern(*w, QStringLiteral("*.jpg"));
        waitForLot(*w);
        // A good picture is shown first, so the checks below see the broken file clear it.
        clickFile(*w, fileIndexOf(*w, QStringLiteral("good.jpg")));
        QVERIFY(!w->state.CurPicFile.isEmpty());
        // The answer is queued before the click, as the message box opens during it.
        dialogs.answer(MsgAnswer::Ok);
        clickFile(*w, fileIndexOf(*w, QStringLiteral("broken.jpg")));
        // A file named as a JPEG that cannot be decoded gives the "invalid image" message.
        QCOMPARE(dialogs.messageTexts(), QStringList{QStringLiteral("Not an image file/invalid image")});
        // Nothing is shown, so nothing counts as shown.
        QVERIFY(w->state.CurPicFile.isEmpty());
        QVERIFY(!w->viewport->picViewX->hasImage());
        // The broken file is listed under its pattern, as a black cell without a caption.
        QCOMPARE(canvasPixel(*w, cellCentre(1, 1)), qRgb(0, 0, 0));

        // Earlier messages are forgotten, so the next check sees only the second one.
        dialogs.clear();
        choosePattern(*w, QStringLiteral("*.*"));
        dialogs.answer(MsgAnswer::Ok);
        clickFile(*w, fileIndexOf(*w, QStringLiteral("text.dat")));
        // A file that is no picture at all gives the "invalid file" message instead.
        QCOMPARE(dialogs.messageTexts(), QStringList{QStringLiteral("Not an image file/invalid file")});
        QCOMPARE(dialogs.last().title, appTitle());
    }

    void helpBoxes_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        // Each row is a help label's object name and the exact text its message box must show,
        // spacing and blank lines included.
        QTest::newRow("file list")
            << "lblFilListHelp"
            << "HELP:\n\n"
               "(1)  File patterns:\n"
               "      As and when you change a selection in File Pattern Box, or switch\n"
               "      between folders, all images of the selected pattern under the folde will be\n"
               "      displayed automatically in the List Panel (if that panel is set to Images In\n"
               "      Dir).  There is no limit to the No. of images to be displayed in a folder.\n\n"
               "(2)  View image in original size:\n"
               "      To view an image in its original size, click the file name in the File List Box,\n"
               "      or an image in the List Panel if any.  Selection through the File List Box is\n"
               "      automatically reflected in the List Panel as well, and vice versa.  (If the panel\n"
               "      is set to Search All Subdir, then click a displayed file spec there)\n\n"
               "(3)  File functions:\n"
               "      At the File List Box, right click the mouse to bring up a popup menu.  (You\n"
               "      may also right click the mouse in the Viewport if there is an image in it)\n\n"
               "(4)  Directory functions:\n"
               "      At the Dir List Box, right click the mouse to bring up a popup menu.\n\n";
        QTest::newRow("viewport")
            << "lblPicViewHelp"
            << "HELP:\n\n"
               "(1)  Usage of Viewport:\n"
               "      This Viewport is for viewing an image in its original size: (a) When the\n"
               "      panel is set to Images In Dir, click the file name in File List Box (or an\n"
               "      image in List Panel).  (b) If the panel is set to Search All Subdir, then\n"
               "      click a displayed file spec in List Panel.\n\n"
               "(2)  Image resizing:\n"
               "      You may zoom in or zoom out the image until the maximum/mininum width\n"
               "      &/or height is reached.  Values in combo box are for percentage +/-,  e.g.\n"
               "      0=Orig size, 100=Orig enlarged by 100%, -25=Orig shrunk by 25%\n\n"
               "(3)  Image fit in:\n"
               "      Fit In button and Fit In Large button are available for large images\n\n"
               "(4)  File functions:\n"
               "      If there is an image in the Viewport, right click the mouse there.\n"
               "      (Otherwise use the functions in File List Box)\n\n";
        QTest::newRow("images panel")
            << "lblImagesPanelHelp"
            << "HELP:\n\n"
               "(1)  No. of images per Lot:\n"
               "      If there are many images, they will be divided into Lots.  Lot Nos. are\n"
               "      displayed in Lot Box for selection; each lot consists of a max of 48\n"
               "      images.  Since there is no limit to the No. of images to be displayed\n"
               "      under a dir, there is no limit to the No. of Lots a dir may have.\n\n"
               "(2)  No. of panels per Lot:\n"
               "      Eash lot is made of four continuous panels;  upto 12 images in each\n"
               "      visible panel.  Use the vertical scroll bar to move along the panels,\n"
               "      or click a Panel Ref No. to reach that specific panel directly.\n\n"
               "(3)  View image in original Size:\n"
               "      To view an image in its original size, click a displayed image in the\n"
               "      List Panel.  Alternatively, you may click its file name in File List Box.\n"
               "      Selection through the List Panel is automatically reflected in the File\n"
               "      List Box as well, and vice versa, i.e. they are synchronized.\n\n";
        QTest::newRow("search panel") << "lblSearchPanelHelp"
                                      << "HELP:\n\n"
                                         "(1)  Search for a file pattern:\n"
                                         "      Supply a file pattern in the Search Pattern Box on the\n"
                                         "      List Panel (select or type), switch to the directory of\n"
                                         "      which all subdirectories are to be searched, then click\n"
                                         "      the Search button.\n\n"
                                         "(2)  View image of a found file spec:\n"
                                         "      Click a displayed file spec in the List Panel.\n\n"
                                         "(3)  View full file spec:\n"
                                         "      Double click a displayed file spec.\n\n";
    }
    void helpBoxes() {
        QFETCH(QString, label);
        QFETCH(QString, text);
        ScriptedDialogs dialogs;
        auto w = open(directoryWith(QStringLiteral("empty"), {}));
        // The search help label sits in the search frame, shown only in mode 1, so that mode is
        // chosen first.
        if (label == QLatin1String("lblSearchPanelHelp"))
            QTest::mouseClick(w->optMode[1], Qt::LeftButton);
        dialogs.answer(MsgAnswer::Ok);
        // A click on the help label itself opens its message.
        QTest::mouseClick(w->findChild<QLabel*>(label), Qt::LeftButton);
        QCOMPARE(dialogs.messageTexts(), QStringList{text});
        // One OK button, under the application's title.
        QCOMPARE(dialogs.last().buttons, MsgButtons::Ok);
        QCOMPARE(dialogs.last().title, appTitle());
    }

    void lots_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("lots");
        QTest::addColumn<QString>("lastLotLabel");
        QTest::addColumn<QString>("totalLabel");
        // 48 images fill exactly one lot.
        QTest::newRow("48") << 48 << QStringList{"1"} << "Images in current lot: 48  (max 48 per lot)"
                            << "Total images: 48,  contained in 1 lot";
        // One image over 48 opens a second lot holding just that one.
        QTest::newRow("49") << 49 << QStringList{"1", "2"} << "Images in current lot: 1  (max 48 per lot)"
                            << "Total images: 49,  contained in 2 lots.";
        QTest::newRow("96") << 96 << QStringList{"1", "2"} << "Images in current lot: 48  (max 48 per lot)"
                            << "Total images: 96,  contained in 2 lots.";
    }
    void lots() {
        QFETCH(int, count);
        QFETCH(QStringList, lots);
        ScriptedDialogs dialogs;
        auto w = open(directoryOfImages(count));
        // The zero-padded bitmaps match "*.*" as they match "*.bmp" elsewhere.
        choosePattern(*w, QStringLiteral("*.*"));
        QStringList items;
        for (int i = 0; i < w->images->cboPicListLot->count(); ++i)
            items << w->images->cboPicListLot->itemText(i);
        QCOMPARE(items, lots);
        QCOMPARE(w->images->cboPicListLot->currentText(), QStringLiteral("1"));
        // Choosing the last lot makes lastLotLabel describe it: 1 image for 49, 48 otherwise.
        w->images->cboPicListLot->setCurrentIndex(items.size() - 1);
        QTEST(w->images->lblPicsOnPanel->text(), "lastLotLabel");
        QTEST(w->images->lblPicsCount->text(), "totalLabel");
        waitForLot(*w);
        // The last lot's cells beyond its images stay empty.
        const int inLot = w->images->ImagesInLot();
        // Canvas point (2, 2) is taken as the background colour.
        const QRgb background = canvasPixel(*w, QPoint(2, 2));
        QVERIFY(canvasPixel(*w, cellCentre(1, 1)) != background);
        // Cells fill row by row, four to a row, so the first empty one after inLot images is row
        // inLot / 4 + 1, column inLot % 4 + 1: for 49 images the last lot holds 1, giving row 1,
        // column 2.
        if (inLot < 48)
            QCOMPARE(canvasPixel(*w, cellCentre(inLot / 4 + 1, inLot % 4 + 1)), background);
    }

    void panelButtons_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("enabled");
        QTest::newRow("12") << 12 << 2;
        QTest::newRow("13") << 13 << 2;
        QTest::newRow("48") << 48 << 4;
    }
    void panelButtons() {
        QFETCH(int, count);
        QFETCH(int, enabled);
        ScriptedDialogs dialogs;
        auto w = open(directoryOfImages(count));
        choosePattern(*w, QStringLiteral("*.bmp"));
        QVERIFY(w->images->piccmdPanelRefContainer->isVisible());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w->images->cmdPanelRef[i]->isEnabled(), i < enabled);
        // The last enabled button is clicked: for 48 images, the fourth.
        QTest::mouseClick(w->images->cmdPanelRef[enabled - 1], Qt::LeftButton);
        // Each panel is 252 scroll units: the button for panel n puts the bar at 252 × (n − 1) and
        // moves the canvas up as far, 756 for the fourth.
        QCOMPARE(w->images->VscrPicList->value(), 252 * (enabled - 1));
        QCOMPARE(w->images->picListX->y(), -252 * (enabled - 1));
    }

    void thumbnailClickSelectsItsFile() {
        ScriptedDialogs dialogs;
        const QString dir = directoryOfImages(96);
        auto w = open(dir);
        choosePattern(*w, QStringLiteral("*.bmp"));
        // Lot 2 of 96 holds file-list indices 48 to 95.
        w->images->cboPicListLot->setCurrentIndex(1);
        waitForLot(*w);
        // 252 scrolls to the lot's second panel, where row 4 begins.
        w->images->VscrPicList->setValue(252);
        // Cell (4, 2) is the lot's (4 − 1) × 4 + 2 = 14th image, so SelSeq 14; lot 2 starts at
        // index 48, so this is index 48 + 14 − 1 = 61, img_061.bmp.
        QTest::mouseClick(w->images->picListX, Qt::LeftButton, {}, cellCentre(4, 2));
        QCOMPARE(w->images->SelSeq, 14);
        QCOMPARE(w->FilList->ListIndex(), 61);
        QCOMPARE(w->state.CurPicFile, dir + QStringLiteral("/img_061.bmp"));
        QCOMPARE(w->images->picListX->selection(), ImageLots::selectionRect(4, 2));
        // The panel stays where the user put it.
        QCOMPARE(w->images->VscrPicList->value(), 252);
        QCOMPARE(w->images->cboPicListLot->currentText(), QStringLiteral("2"));
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void emptyCellClickDoesNothing() {
        ScriptedDialogs dialogs;
        auto w = open(directoryOfImages(49));
        choosePattern(*w, QStringLiteral("*.bmp"));
        // Lot 2 of 49 holds one image, so cell (1, 2) is empty.
        w->images->cboPicListLot->setCurrentIndex(1);
        QTest::mouseClick(w->images->picListX, Qt::LeftButton, {}, cellCentre(1, 2));
        QCOMPARE(w->images->SelSeq, 0);
        QVERIFY(w->state.CurPicFile.isEmpty());
        QVERIFY(!w->images->HighlightOn());
    }

    void fileChoiceBringsItsThumbnailIntoView_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("lot");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("scroll");
        // Index 48 opens lot 2 at cell (1, 1), scrolled to the top.
        QTest::newRow("49th: lot 2 at its top") << 48 << "2" << 1 << 1 << 0;
        // Index 13: row 13 / 4 + 1 = 4, column 13 % 4 + 1 = 2; with three rows to a panel, row 4
        // is on panel 2, scroll 252.
        QTest::newRow("14th: second panel") << 13 << "1" << 4 << 2 << 252;
        // Index 95 is lot 2's 48th image: row 12, column 4, on panel 4, scroll 3 × 252 = 756.
        QTest::newRow("96th: last panel of lot 2") << 95 << "2" << 12 << 4 << 756;
    }
    void fileChoiceBringsItsThumbnailIntoView() {
        QFETCH(int, index);
        QFETCH(int, row);
        QFETCH(int, column);
        ScriptedDialogs dialogs;
        auto w = open(directoryOfImages(96));
        choosePattern(*w, QStringLiteral("*.bmp"));
        // 500 matches no row's scroll, so each check shows the viewer moved the bar.
        w->images->VscrPicList->setValue(500);
        clickFile(*w, index);
        QTEST(w->images->cboPicListLot->currentText(), "lot");
        QCOMPARE(w->images->SelRow, row);
        QCOMPARE(w->images->SelCol, column);
        QTEST(w->images->VscrPicList->value(), "scroll");
        QCOMPARE(w->images->picListX->selection(), ImageLots::selectionRect(row, column));
        QCOMPARE(w->viewport->lblPicSize->text(), QStringLiteral("w=8  h=6"));
    }

    void allFilesTakesDisguisedPicturesOnly() {
        ScriptedDialogs dialogs;
        // Under "*.*" the table takes the JPEG and the bitmap named .dat, and leaves out the
        // broken JPEG, the plain text and d_notes.txt.
        const QString dir =
            directoryWith(QStringLiteral("allfiles"),
                          {{"a_photo.jpg", tinyPicture("jpeg")},
                           {"b_bitmap.dat", tinyPicture("bmp", Qt::red)},
                           {"c_broken.jpg", ImageFiles::corruptJpeg()},
                           {"d_notes.txt", tinyPicture("bmp")}, // a picture, but a text's ending
                           {"e_text.dat", "plain words"}});
        auto w = open(dir);
        choosePattern(*w, QStringLiteral("*.*"));
        const ImageTable& table = w->images->imageTable();
        QCOMPARE(table.ImagesTotal(), 2);
        QCOMPARE(table.row(0).FullPath, dir + QStringLiteral("/a_photo.jpg"));
        QCOMPARE(table.row(1).FullPath, dir + QStringLiteral("/b_bitmap.dat"));
        // FileIndex ties a table row to its place in the file list, where other names lie between
        // the two images.
        QCOMPARE(table.row(1).FileIndex, fileIndexOf(*w, QStringLiteral("b_bitmap.dat")));
        waitForLot(*w);
        // The second thumbnail selects the disguised bitmap, whatever lies between in the list.
        QTest::mouseClick(w->images->picListX, Qt::LeftButton, {}, cellCentre(1, 2));
        QCOMPARE(w->state.CurPicFile, dir + QStringLiteral("/b_bitmap.dat"));
        // Choosing the last image in the list finds its row.
        clickFile(*w, fileIndexOf(*w, QStringLiteral("a_photo.jpg")));
        // a_photo.jpg is the table's first row, so column 1 of row 1.
        QCOMPARE(w->images->SelCol, 1);
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void thumbnailsAndCaptions() {
        ScriptedDialogs dialogs;
        const QString dir = directoryWith(
            QStringLiteral("captions"),
            {{"broken.jpg", ImageFiles::corruptJpeg()},
             {"holiday.photo.jpg", ImageFiles::encoded(ImageFiles::picture(300, 200, Qt::white), "jpeg")}});
        auto w = open(dir);
        choosePattern(*w, QStringLiteral("*.jpg"));
        waitForLot(*w);
        const QImage& canvas = w->images->picListX->surface();
        const QRgb background = canvas.pixel(2, 2);
        // True when any pixel of the 60 by 12 caption area under row 1's given column differs from
        // the background.
        auto inkBelow = [&](int column) {
            const QRect caption(ImageLots::captionOrigin(1, column), QSize(60, 12));
            for (int y = caption.top(); y <= caption.bottom(); ++y)
                for (int x = caption.left(); x <= caption.right(); ++x)
                    if (canvas.pixel(x, y) != background)
                        return true;
            return false;
        };
        // The undecodable file: a black cell with no caption.
        QCOMPARE(canvas.pixel(cellCentre(1, 1)), qRgb(0, 0, 0));
        QVERIFY(!inkBelow(1));
        // The white photo: a light cell, gray level above 200 of 255, with a caption.
        QVERIFY(qGray(canvas.pixel(cellCentre(1, 2))) > 200);
        QVERIFY(inkBelow(2));
    }

    void newLotAbandonsTheOldOne() {
        ScriptedDialogs dialogs;
        auto w = open(directoryOfImages(49));
        choosePattern(*w, QStringLiteral("*.bmp"));
        w->images->cboPicListLot->setCurrentIndex(1); // before lot 1 is drawn
        waitForLot(*w);
        // Only lot 2's one image may be drawn: cell index 0 holds it, and indices 1 to 47, placed
        // as in lots, stay background, so nothing of lot 1 reached the canvas.
        const QRgb background = canvasPixel(*w, QPoint(2, 2));
        QVERIFY(canvasPixel(*w, cellCentre(1, 1)) != background);
        for (int cell = 1; cell < 48; ++cell)
            QCOMPARE(canvasPixel(*w, cellCentre(cell / 4 + 1, cell % 4 + 1)), background);
    }

    void staleThumbnailSelectsNothing() {
        ScriptedDialogs dialogs;
        const QString first = directoryOfImages(5);
        const QString second = directoryWith(QStringLiteral("other"), {{"other_0.bmp", tinyPicture("bmp")},
                                                                       {"other_1.bmp", tinyPicture("bmp")}});
        auto w = open(first);
        choosePattern(*w, QStringLiteral("*.bmp"));
        QTest::mouseClick(w->images->cmdAutoImagesOn, Qt::LeftButton); // auto images Off
        QVERIFY(w->images->cmdListImages->isEnabled());
        // With auto images off, the list button builds the panel for the current directory: 5
        // images.
        QTest::mouseClick(w->images->cmdListImages, Qt::LeftButton);
        QCOMPARE(w->images->ImagesTotal(), 5);
        openDirectory(*w, second); // the panel keeps the first directory's thumbnails
        QCOMPARE(w->images->ImagesTotal(), 5);
        // Cell (1, 2) holds the first directory's second image, which the new file list lacks, so
        // the click selects no file.
        QTest::mouseClick(w->images->picListX, Qt::LeftButton, {}, cellCentre(1, 2));
        QCOMPARE(w->FilList->ListIndex(), -1);
        QVERIFY(w->state.CurPicFile.isEmpty());
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void autoImagesOffEmptiesThePanel() {
        ScriptedDialogs dialogs;
        auto w = open(directoryOfImages(3));
        choosePattern(*w, QStringLiteral("*.bmp"));
        // The Off button then shows and the lot box empties.
        QTest::mouseClick(w->images->cmdAutoImagesOn, Qt::LeftButton);
        QVERIFY(w->images->cmdAutoImagesOff->isVisible());
        QCOMPARE(w->images->cboPicListLot->count(), 0);
        // With the panel empty, a file click shows nothing.
        clickFile(*w, 0);
        QVERIFY(w->state.CurPicFile.isEmpty());
        // On again: the panel is built for the directory.
        QTest::mouseClick(w->images->cmdAutoImagesOff, Qt::LeftButton);
        QCOMPARE(w->images->cboPicListLot->count(), 1);
        QVERIFY(!w->images->cmdListImages->isEnabled());
    }

    void searchModeExplainsAndChangesNothing() {
        ScriptedDialogs dialogs;
        auto w = open(directoryOfImages(3));
        choosePattern(*w, QStringLiteral("*.bmp"));
        clickFile(*w, 0);
        // Search mode hides the images panel, clears the shown picture and empties the lot box.
        QTest::mouseClick(w->optMode[1], Qt::LeftButton);
        QVERIFY(!w->images->fraImagesPanel->isVisible() && w->search->fraSearch->isVisible());
        QVERIFY(w->state.CurPicFile.isEmpty());
        QCOMPARE(w->images->cboPicListLot->count(), 0);
        dialogs.answer(MsgAnswer::Ok);
        // In search mode a file-list click only brings this message and shows nothing.
        clickFile(*w, 1);
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral(
                     "When the List Panel is for Search All Subdir,\nclick file spec listed in it "
                     "instead (when there\nare entries there).")});
        QVERIFY(w->state.CurPicFile.isEmpty());
        // Back in images mode the single lot is built again.
        QTest::mouseClick(w->optMode[0], Qt::LeftButton);
        QVERIFY(w->images->fraImagesPanel->isVisible());
        QCOMPARE(w->images->cboPicListLot->count(), 1);
    }

    void sameDirectoryAndPatternDoNotRebuild() {
        ScriptedDialogs dialogs;
        const QString dir = directoryOfImages(3);
        auto w = open(dir);
        choosePattern(*w, QStringLiteral("*.bmp"));
        // The loader's ticket marks the latest panel build: nonzero once built, 0 once emptied,
        // larger with each new build.
        const quint64 built = w->images->loader->ticket();
        QVERIFY(built != 0);
        // Same directory and pattern again: the ticket is unchanged, so nothing was rebuilt.
        openDirectory(*w, dir);
        QCOMPARE(w->images->loader->ticket(), built);
        // Auto images Off empties the panel; the list button builds it for the same directory.
        QTest::mouseClick(w->images->cmdAutoImagesOn, Qt::LeftButton);
        QCOMPARE(w->images->loader->ticket(), 0u);
        QTest::mouseClick(w->images->cmdListImages, Qt::LeftButton);
        QVERIFY(w->images->loader->ticket() > built);
        QCOMPARE(w->images->cboPicListLot->count(), 1);
    }

    void zoomSteps() {
        ScriptedDialogs dialogs;
        const QString dir = directoryWith(
            QStringLiteral("zoom"),
            {{"photo.png", ImageFiles::encoded(ImageFiles::picture(640, 480, Qt::cyan), "png")}});
        auto w = open(dir);
        choosePattern(*w, QStringLiteral("*.*"));
        clickFile(*w, 0);
        // The image as loaded, against which later steps are compared.
        const QImage original = w->viewport->picViewX->image();
        QComboBox* zoom = w->viewport->cboResize;
        auto choose = [&](const char* value) { zoom->setCurrentIndex(zoom->findText(QLatin1String(value))); };
        const QSize view = w->viewport->viewportSize();

        // Each side is scaled by the square root of 1 + value / 100, so the value acts on the
        // area: +50 gives 640 × √1.5 ≈ 784 and 480 × √1.5 ≈ 588.
        choose("+50");
        QCOMPARE(w->viewport->picViewX->size(), QSize(784, 588));
        QCOMPARE(w->viewport->HscrView->maximum(), 784 - view.width());
        const QPoint inside(view.width() / 2, view.height() / 2);
        // At the visible centre, both the painted widget and the image it hands out match the
        // original.
        QCOMPARE(w->viewport->picViewX->grab().toImage().pixel(inside), original.pixel(inside));
        QCOMPARE(w->viewport->picViewX->image().size(), QSize(784, 588));
        QCOMPARE(w->viewport->picViewX->image().pixel(inside), original.pixel(inside));
        choose("+100");
        // +100: sides × √2, giving 905 by 679.
        QCOMPARE(w->viewport->picViewX->size(), QSize(905, 679));
        dialogs.answer(MsgAnswer::Ok);
        // +300 would double both sides to 1280 by 960, beyond the 1024 by 768 screen, so the step
        // is refused and the box returns to "+100".
        choose("+300");
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral("Will exceed max allowed 1024/768 pixels")});
        QCOMPARE(zoom->currentText(), QStringLiteral("+100"));
        QCOMPARE(w->viewport->picViewX->size(), QSize(905, 679));
        // -75: sides × √0.25 = 0.5, giving 320 by 240.
        choose("-75");
        QCOMPARE(w->viewport->picViewX->size(), QSize(320, 240));
        // Whether 320 exceeds the viewport width depends on the window, so the expected maximum
        // covers both cases.
        QCOMPARE(w->viewport->HscrView->maximum(), 320 > view.width() ? 320 - view.width() : 0);
        // "+0" and the original-size button give back the very pixels loaded.
        choose("+0");
        QCOMPARE(w->viewport->picViewX->image(), original);
        choose("+50");
        QTest::mouseClick(w->viewport->cmdOrigSize, Qt::LeftButton);
        QCOMPARE(w->viewport->picViewX->image(), original);
        QCOMPARE(zoom->currentText(), QStringLiteral("+0"));
        // 3 is the recorded index of "+0", the same index the zoom refusals leave behind.
        QCOMPARE(w->state.LastResizeIndex, 3);
        // The one prompt is the +300 refusal.
        QCOMPARE(dialogs.prompts().size(), 1);
    }

    // A photo taken with the camera on its side stands upright in the viewport, zoomed, in its
    // thumbnail (the camera's preview turned alike) and in a saved copy; the sizes are upright.
    void portraitPhotosStandUpright_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("upright");
        QTest::addColumn<QList<QColor>>("corners"); // top left, top right, bottom left, bottom right
        const QColor r = Qt::red, g = Qt::green, b = Qt::blue;
        // 6 and 8 turn the stored 400 by 300 photo to 300 by 400; 3 keeps its sides.
        QTest::newRow("6") << 6 << QSize(300, 400) << QList<QColor>{b, r, b, g};
        QTest::newRow("3") << 3 << QSize(400, 300) << QList<QColor>{b, b, g, r};
        QTest::newRow("8") << 8 << QSize(300, 400) << QList<QColor>{g, b, r, b};
    }
    void portraitPhotosStandUpright() {
        QFETCH(int, orientation);
        QFETCH(QSize, upright);
        QFETCH(QList<QColor>, corners);
        ScriptedDialogs dialogs;
        // A 160 by 120 marked preview goes into the EXIF block beside the 400 by 300 picture.
        const QByteArray photo = ImageFiles::jpegWithExif(
            ImageFiles::encoded(ImageFiles::marked(400, 300), "jpeg", 95), orientation,
            ImageFiles::encoded(ImageFiles::marked(160, 120), "jpeg", 95));
        const QString dir = directoryWith(QStringLiteral("portrait%1").arg(orientation), {{"p.jpg", photo}});
        auto w = open(dir);
        choosePattern(*w, QStringLiteral("*.jpg"));
        waitForLot(*w);
        // Only the square of cell (1, 1), ThumbnailSide on each side, is cut from the canvas.
        const QImage thumb = w->images->picListX->surface().copy(QRect(
            ImageLots::thumbnailOrigin(1, 1), QSize(ImageLots::ThumbnailSide, ImageLots::ThumbnailSide)));
        QCOMPARE(ImageFiles::markedCorners(thumb), corners);

        clickFile(*w, 0);
        QCOMPARE(w->viewport->lblPicSize->text(),
                 QStringLiteral("w=%1  h=%2").arg(upright.width()).arg(upright.height()));
        QCOMPARE(w->viewport->picViewX->size(), upright);
        QCOMPARE(ImageFiles::markedCorners(w->viewport->picViewX->image()), corners);

        QTemporaryDir elsewhere;
        const QString copy = elsewhere.filePath(QStringLiteral("copy.png"));
        // The save dialog's answer is queued before the action opens it; the copy goes to another
        // temporary directory, away from the listed one.
        dialogs.answerFile(copy);
        w->findChild<QAction*>(QStringLiteral("PopPicviewSaveFile"))->trigger();
        // Read back from disk, the copy must be upright too.
        const QImage saved(copy);
        QCOMPARE(saved.size(), upright);
        QCOMPARE(ImageFiles::markedCorners(saved), corners);

        QComboBox* zoom = w->viewport->cboResize;
        // -75 halves each side, so the upright size divided by 2.
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("-75")));
        QCOMPARE(w->viewport->picViewX->size(), upright / 2);
        QCOMPARE(ImageFiles::markedCorners(w->viewport->picViewX->image()), corners);
        // The one prompt is the save dialog.
        QCOMPARE(dialogs.prompts().size(), 1);
    }

    void largeZoomIsPaintedAsItShows() {
        ScriptedDialogs dialogs;
        const QString dir = directoryWith(
            QStringLiteral("zoomlarge"),
            {{"large.png", ImageFiles::encoded(ImageFiles::picture(1400, 1000, Qt::magenta), "png")}});
        auto w = open(dir);
        choosePattern(*w, QStringLiteral("*.*"));
        clickFile(*w, 0);
        const QImage original = w->viewport->picViewX->image();
        QComboBox* zoom = w->viewport->cboResize;
        // 1400 by 1000 at -25: sides × √0.75 give 1212 by 866.
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("-25")));
        QCOMPARE(w->viewport->picViewX->size(), QSize(1212, 866));
        QCOMPARE(w->viewport->HscrView->maximum(), 1212 - w->viewport->viewportSize().width());
        // Drawn from the original as far as it shows; the picture itself is made when asked for.
        const QPoint inside(200, 150);
        // Only a 400 by 300 corner is grabbed and compared with the original at (200, 150).
        QCOMPARE(w->viewport->picViewX->grab(QRect(0, 0, 400, 300)).toImage().pixel(inside),
                 original.pixel(inside));
        QCOMPARE(w->viewport->picViewX->image().size(), QSize(1212, 866));
        QCOMPARE(w->viewport->picViewX->image().pixel(inside), original.pixel(inside));
        // A second step stretches again from the original.
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("-50")));
        // -50: sides × √0.5 give 990 by 707.
        QCOMPARE(w->viewport->picViewX->size(), QSize(990, 707));
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("+0")));
        QCOMPARE(w->viewport->picViewX->image(), original);
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // Saving asks for the whole stretched picture; the next zoom step must still start from the
    // original, and stretching a picture back to its own size keeps it whole.
    void stretchingKeepsItsOriginal() {
        // A one-pixel checkerboard, so any resampling changes pixels and the exact comparisons
        // below notice.
        QImage stripes(1400, 1000, QImage::Format_RGB32);
        for (int y = 0; y < stripes.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(stripes.scanLine(y));
            for (int x = 0; x < stripes.width(); ++x)
                line[x] = (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
        ImageSurface surface;
        // After stretching, image() is the 1212 by 866 result while stretchSource() is still the
        // whole checkerboard.
        surface.setStretched(stripes, QSize(1212, 866));
        QCOMPARE(surface.image().size(), QSize(1212, 866));
        QCOMPARE(surface.stretchSource(), stripes);
        // Stretched from its kept source back to the source's own size, the surface must give the
        // source unchanged, pixel for pixel.
        surface.setStretched(surface.stretchSource(), stripes.size());
        QCOMPARE(surface.size(), stripes.size());
        QCOMPARE(surface.image(), stripes);
    }

    void zoomRefusals_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // 640 by 480 at +300 would double to 1280 by 960.
        QTest::newRow("beyond the screen") << QSize(640, 480) << "+300"
                                           << "Will exceed max allowed 1024/768 pixels";
        // 1100 wide already exceeds 1024, so the enlargement is refused with the message about the
        // original.
        QTest::newRow("original beyond the screen")
            << QSize(1100, 300) << "+50"
            << "Orig image width/height already exceeded the maximum allowed (1024/768 pixels)";
        // -75 halves 20 by 20 to 10 by 10, under the 16 pixel minimum.
        QTest::newRow("20x20 at -75") << QSize(20, 20) << "-75"
                                      << "Will fall below min allowed 16/16 pixels";
        // 16 wide, at the minimum already, is refused shrinking with the message about the
        // original.
        QTest::newRow("16x300") << QSize(16, 300) << "-25"
                                << "Image width/height below the minimum allowed (16/16 pixels)";
    }
    void zoomRefusals() {
        QFETCH(QSize, size);
        QFETCH(QString, value);
        ScriptedDialogs dialogs;
        const QString dir = directoryWith(
            QStringLiteral("refuse_%1x%2").arg(size.width()).arg(size.height()),
            {{"image.png",
              ImageFiles::encoded(ImageFiles::picture(size.width(), size.height(), Qt::gray), "png")}});
        auto w = open(dir);
        choosePattern(*w, QStringLiteral("*.*"));
        clickFile(*w, 0);
        dialogs.answer(MsgAnswer::Ok);
        w->viewport->cboResize->setCurrentIndex(w->viewport->cboResize->findText(value));
        QTEST(dialogs.messageTexts().value(0), "message");
        // Each refusal puts the box back on "+0" and leaves the picture at its original size.
        QCOMPARE(w->viewport->cboResize->currentText(), QStringLiteral("+0"));
        QCOMPARE(w->viewport->picViewX->size(), size);
        QCOMPARE(w->state.LastResizeIndex, 3);
    }

    void fitIn() {
        ScriptedDialogs dialogs;
        const QString dir = directoryWith(
            QStringLiteral("fitin"),
            {{"a_wide.png", ImageFiles::encoded(ImageFiles::picture(1000, 500, Qt::yellow), "png")},
             {"b_strip.png", ImageFiles::encoded(ImageFiles::picture(3000, 40, Qt::yellow), "png")}});
        auto w = open(dir);
        choosePattern(*w, QStringLiteral("*.*"));
        clickFile(*w, 0);
        const QSize view = w->viewport->viewportSize();
        // Fit In shrinks the 1000 by 500 picture within the viewport, so the horizontal bar no
        // longer scrolls.
        QTest::mouseClick(w->viewport->cmdFitIn, Qt::LeftButton);
        const QSize fitted = w->viewport->picViewX->size();
        QVERIFY(fitted.width() <= view.width() && fitted.height() <= view.height());
        QVERIFY(fitted.width() >= view.width() - 10); // 1 % steps of 1000 pixels
        QCOMPARE(w->viewport->HscrView->maximum(), 0);
        QTest::mouseClick(w->viewport->cmdFitInLarge, Qt::LeftButton);
        QVERIFY(w->zoom->picFitInLargeContainer->isVisible());
        // The large area's size is kept in state; the large picture must fit it and come within 10
        // pixels of its width or 5 of its height, one percent of 1000 and 500.
        const QSize area(w->state.LargeAreaWidth, w->state.LargeAreaHeight);
        const QSize large = w->zoom->picFitInLarge->size();
        QVERIFY(large.width() <= area.width() && large.height() <= area.height());
        QVERIFY(large.width() >= area.width() - 10 || large.height() >= area.height() - 5);
        // Leaving the large view keeps the Fit In size in the viewport.
        QTest::mouseClick(w->zoom->cmdFitInLargeExit, Qt::LeftButton);
        QVERIFY(!w->zoom->picFitInLargeContainer->isVisible());
        QCOMPARE(w->viewport->picViewX->size(), fitted);

        clickFile(*w, 1);
        dialogs.answer(MsgAnswer::Ok);
        // A 3000 by 40 strip cannot be fitted: a message appears and the picture keeps its size.
        QTest::mouseClick(w->viewport->cmdFitIn, Qt::LeftButton);
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral("Due to the relative proportion of width to height of this "
                                            "image,\nunable to implement Fit In")});
        QCOMPARE(w->viewport->picViewX->size(), QSize(3000, 40));
    }

    void mainWindowOpensTheViewer() {
        ScriptedDialogs dialogs;
        // The viewer opens in the current directory, here an empty one.
        QDir::setCurrent(directoryWith(QStringLiteral("empty"), {}));
        frmMain main;
        main.show();
        // The launcher is a child of the main window, found by type.
        auto* launcher = main.findChild<PicViewerLauncher*>();
        QVERIFY(launcher);
        // Both menu items open the viewer beside the main window; Exit unloads it, and QTRY_VERIFY
        // waits until the guarded pointer goes null.
        for (QAction* item : {main.mnuManageLocFiles, main.mnuManageLocPhto}) {
            QVERIFY(item->isEnabled());
            item->trigger();
            QPointer<frmPicViewer> viewer = launcher->viewer().loaded();
            QVERIFY(viewer && viewer->isVisible());
            QVERIFY(main.isVisible());
            QTest::mouseClick(viewer->cmdExit2, Qt::LeftButton);
            QTRY_VERIFY(viewer.isNull());
        }
        // The toolbar button hides the main window until the viewer unloads.
        QAction* manage = main.toolbarButton(QStringLiteral("manage"));
        QVERIFY(manage->isEnabled());
        manage->trigger();
        QPointer<frmPicViewer> viewer = launcher->viewer().loaded();
        QVERIFY(viewer && viewer->isVisible());
        QVERIFY(!main.isVisible());
        // Closing the viewer window brings the main window back at once.
        viewer->close();
        QVERIFY(main.isVisible());
        QTRY_VERIFY(viewer.isNull());
        // A new opening is a fresh window.
        manage->trigger();
        QVERIFY(launcher->viewer().loaded() && launcher->viewer().loaded() != viewer.data());
        launcher->viewer().loaded()->close();
        QVERIFY(dialogs.prompts().isEmpty());
    }
};

CORVALA_TEST_MAIN(TestPicViewer)
#include "tst_picviewer.moc"
