/*
 * Builds and drives the Local Image Viewer window. The constructor places the controls in twips
 * and wires their signals in createControls. Then formLoad fills the two pattern combos and resets
 * ViewerState and the panels. After that, the handlers keep the drive, directory and file lists,
 * the images panel, the search panel and the viewport in step. ViewerState is shared with the
 * viewport, images panel and zoom, and FlagScope sets its InternalChange and ForceImagesList flags
 * for one scope to steer the nested handlers. Most handlers report through guarded with this
 * module name; drvListChange and FilListClick report through ErrMsgProc instead.
 */
#include "viewer/frmPicViewer.h"

#include "platform/AppError.h"
#include "platform/CommandIcons.h"
#include "platform/Dialogs.h"
#include "platform/DirListBox.h"
#include "platform/DriveListBox.h"
#include "platform/ErrorReport.h"
#include "platform/FileListBox.h"
#include "platform/FormControls.h"
#include "platform/LocalPath.h"
#include "platform/Operation.h"
#include "platform/ScreenSize.h"
#include "platform/TextFit.h"
#include "platform/WaitCursor.h"
#include "platform/WindowKeys.h"
#include "viewer/ImageLots.h"
#include "viewer/ImageSurface.h"
#include "viewer/ImageTable.h"
#include "viewer/ImageViewport.h"
#include "viewer/ImageZoom.h"
#include "viewer/ImagesPanel.h"
#include "viewer/SearchPanel.h"
#include "viewer/SubdirSearch.h"
#include "viewer/ThumbnailCanvas.h"
#include "viewer/ThumbnailLoader.h"
#include "viewer/ViewerFileOperations.h"
#include "viewer/ViewerHelp.h"
#include "viewer/ViewerMenus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <optional>

namespace {
const QString kModule = QStringLiteral("picViewer");
const QString kAllFiles = QStringLiteral("*.*");
// Window size in twips; the constructor converts it to a fixed size in pixels.
constexpr double kWidthTwips = 9780;
constexpr double kHeightTwips = 6945;

const QString kSearchModeHint = QStringLiteral("When the List Panel is for Search All Subdir,\n"
                                               "click file spec listed in it instead (when there\n"
                                               "are entries there).");
const QString kInvalidImage = QStringLiteral("Not an image file/invalid image");
const QString kInvalidFile = QStringLiteral("Not an image file/invalid file");

// Both pattern combos get this list in this order, so index 0 selects "*.bmp" at load; the last
// entry is the one FilListClick compares with kAllFiles.
const char* const kPatterns[] = {"*.bmp", "*.gif", "*.jpeg", "*.jpg", "*.ico",
                                 "*.cur", "*.wfm", "*.emf",  "*.*"};

// A dark blue rounded shape that other controls stand on.
class RoundedShape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole widget with 8-pixel rounded corners and no outline; controls created after
    // it in createControls draw on top of it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x00, 0x00, 0x80));
        painter.drawRoundedRect(rect(), 8, 8);
    }
};
} // namespace

frmPicViewer::frmPicViewer(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmPicViewer"));
    setWindowTitle(QStringLiteral("Local Image Viewer"));
    setWindowIcon(commandIcon(CommandIcon::Photo));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(grey);
    setFixedSize(Twips::toPixelsX(kWidthTwips), Twips::toPixelsY(kHeightTwips));
    move(Twips::toPixelsX(1830), Twips::toPixelsY(1695));
    // The controls must exist before formLoad fills and resets them.
    createControls();
    formLoad();
    TextFit::fitWindow(this);
}

frmPicViewer::~frmPicViewer() {
    cutOwnConnections(this);
    // closeEvent has already emitted unloaded when it set m_unloaded, so the signal goes out once,
    // whichever way the window ends.
    if (!m_unloaded)
        Q_EMIT unloaded();
}

void frmPicViewer::createControls() {
    // Created from the back to the front, which fixes the stacking order.
    Shape1 = named(new RoundedShape(this), "Shape1");
    placeTwips(Shape1, 270, 60, 1185, 435);
    cboPattern = named(new QComboBox(this), "cboPattern");
    placeTwips(cboPattern, 330, 120, 1065, 315);
    QFont bold = cboPattern->font();
    bold.setBold(true);
    cboPattern->setFont(bold);
    QPalette patternColours = cboPattern->palette();
    patternColours.setColor(QPalette::Text, QColor(0x80, 0x00, 0x00));
    patternColours.setColor(QPalette::ButtonText, QColor(0x80, 0x00, 0x00));
    // Dark red text on the palette's tool-tip background, for both the field and its button part.
    patternColours.setColor(QPalette::Base, patternColours.color(QPalette::ToolTipBase));
    patternColours.setColor(QPalette::Button, patternColours.color(QPalette::ToolTipBase));
    cboPattern->setPalette(patternColours);

    // The visibility of this label is the search-running flag that searchRunning reads.
    lblSearchInProgress =
        named(new QLabel(QStringLiteral("Search in progress ........"), this), "lblSearchInProgress");
    QPalette red = lblSearchInProgress->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblSearchInProgress->setPalette(red);
    lblSearchInProgress->setFont(bold);
    placeTwips(lblSearchInProgress, 1380, 1005, 2265, 255);

    drvList = named(new DriveListBox(this), "drvList");
    placeTwips(drvList, 1650, 90, 945, 315);
    DirList = named(new DirListBox(this), "DirList");
    placeTwips(DirList, 180, 570, 2385, 1890);
    FilList = named(new FileListBox(this), "FilList");
    placeTwips(FilList, 2670, 30, 2325, 2430);

    lblFilesCount = named(new QLabel(QStringLiteral("Files in dir:"), this), "lblFilesCount");
    lblFilesCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    placeTwips(lblFilesCount, 3270, 2520, 1365, 225);
    lblFilListHelp = ViewerHelp::makeHelpLabel(this, "lblFilListHelp", &ViewerHelp::fileList);
    placeTwips(lblFilListHelp, 4740, 2520, 255, 225);

    // The viewport, images panel and zoom get references to the same state member, so their reads
    // and writes are shared with this form.
    viewport = new ImageViewport(this, state);
    lblPicViewHelp = ViewerHelp::makeHelpLabel(this, "lblPicViewHelp", &ViewerHelp::viewport);
    placeTwips(lblPicViewHelp, 4770, 6240, 255, 225);

    Shape2 = named(new RoundedShape(this), "Shape2");
    placeTwips(Shape2, 5250, 45, 4410, 435);
    const char* captions[] = {"Images in dir", "Search all Sub-Directories"};
    const char* tips[] = {"Disp all images in dir, of a file pattern",
                          "List all image files in subdir, of a search pattern"};
    // Twips for the two mode buttons; index 0 is the images mode, and index 1 is the search mode
    // that searchMode tests.
    const double lefts[] = {5340, 7035}, widths[] = {1455, 2565};
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(QLatin1String(captions[i]), this);
        option->setObjectName(QStringLiteral("optMode(%1)").arg(i));
        option->setToolTip(QLatin1String(tips[i]));
        option->setFont(bold);
        QPalette yellow = option->palette();
        yellow.setColor(QPalette::WindowText, Qt::yellow);
        option->setPalette(yellow);
        placeTwips(option, lefts[i], 120, widths[i], 285);
        optMode[i] = option;
        // i is captured by value, so each button passes its own index.
        connect(option, &QRadioButton::clicked, this, [this, i] { optModeClick(i); });
    }
    optMode[0]->setChecked(true);

    search = new SearchPanel(this);
    images = new ImagesPanel(this, state);

    cmdExit2 = named(new QPushButton(QStringLiteral("Exit"), this), "cmdExit2");
    placeTwips(cmdExit2, 8310, 6645, 1155, 270);

    picAuto = named(new QWidget(this), "picAuto");
    picAuto->hide();
    picTemp = named(new QWidget(this), "picTemp");
    picTemp->setFixedSize(32, 32);
    picTemp->hide();

    // Last, so that the large fit-in view lies over everything when shown.
    zoom = new ImageZoom(this, *viewport, state);
    // Order matters: subdirSearch takes the operation slot and menus connects to fileOperations,
    // so each is created before its user.
    operations = new OperationSlot(this);
    subdirSearch = new SubdirSearch(*this, *operations);
    fileOperations = new ViewerFileOperations(*this);
    menus = new ViewerMenus(*this, *fileOperations);

    connect(cmdExit2, &QPushButton::clicked, this, [this] { close(); });
    WindowKeys::onEscape(this, cmdExit2);
    connect(FilList, &FileListBox::ChangedOnDisk, this, &frmPicViewer::refreshLists);
    // Shared by both lists: moves the directory list to the parent of its path, and does nothing
    // at the root "/".
    const auto up = [this] {
        guarded(kModule, QStringLiteral("DirList_Change"), [this] {
            if (DirList->Path() != QLatin1String("/"))
                DirList->setPath(LocalPath::parent(DirList->Path()));
        });
    };
    WindowKeys::onListKeys(FilList, {.open = [this] { FilListClick(); },
                                     .up = up,
                                     .remove = [this] { fileOperations->popFilListDeleteFileClick(); },
                                     .refresh = [this] { refreshLists(); }});
    // Enter opens the highlighted directory already (the list's own key).
    WindowKeys::onListKeys(DirList, {.open = {},
                                     .up = up,
                                     .remove = [this] { fileOperations->popDirListDeleteDirClick(); },
                                     .refresh = [this] { refreshLists(); }});
    // Connected before formLoad runs, so the setCurrentIndex(0) there already runs
    // cboPatternClick.
    connect(cboPattern, &QComboBox::currentIndexChanged, this, &frmPicViewer::cboPatternClick);
    connect(drvList, &DriveListBox::Change, this, &frmPicViewer::drvListChange);
    connect(DirList, &DirListBox::Change, this, &frmPicViewer::DirListChange);
    connect(DirList, &DirListBox::LostFocus, this, &frmPicViewer::DirListLostFocus);
    connect(FilList, &FileListBox::Click, this, &frmPicViewer::FilListClick);
    connect(images->cmdAutoImagesOn, &QPushButton::clicked, this, &frmPicViewer::cmdAutoImagesOnClick);
    connect(images->cmdAutoImagesOff, &QPushButton::clicked, this, &frmPicViewer::cmdAutoImagesOffClick);
    connect(images->cmdListImages, &QPushButton::clicked, this, &frmPicViewer::cmdListImagesClick);
    connect(images->picListX, &ThumbnailCanvas::pressed, this, &frmPicViewer::picListXMouseDown);
}

void frmPicViewer::formLoad() {
    // Set for the whole load, so handlers that check InternalChange treat the selections made here
    // as the program's own.
    FlagScope internal(state.InternalChange);
    for (const char* pattern : kPatterns) {
        cboPattern->addItem(QLatin1String(pattern));
        search->cboSearchPattern->addItem(QLatin1String(pattern));
    }
    // Selecting the first pattern runs its handler; the search label, still shown, keeps it from
    // building the images panel before the window is ready.
    cboPattern->setCurrentIndex(0);
    search->cboSearchPattern->setCurrentIndex(0);

    const QSize screen = ScreenSize::available();
    state.ScreenWidthPx = screen.width();
    state.ScreenHeightPx = screen.height();
    viewport->clear();

    // Hiding the label here ends the block described above, so the BuildImagesList at the end of
    // the load does build.
    lblSearchInProgress->hide();
    search->cmdStopSearch->hide();
    state.StopSearch = false;
    state.ForceImagesList = false;
    state.CurPicFile.clear();
    images->ClearImagesPanelDisp();
    search->ClearSearchDisp();
    // Together with the cleared panels, this leaves no last directory or pattern for the first
    // build to compare with.
    state.LastImagesDir.clear();
    state.LastImagesPattern.clear();

    // Auto images starts Off: only the On button shows, and the list button stays disabled until
    // auto images is turned on.
    images->cmdAutoImagesOn->show();
    images->cmdAutoImagesOff->hide();
    images->cmdListImages->setEnabled(false);
    zoom->picFitInLargeContainer->hide();
    search->fraSearch->hide();
    images->fraImagesPanel->show();
    updateFilesCount();
    showDirectoryLabels();
    BuildImagesList();
}

void frmPicViewer::closeEvent(QCloseEvent* event) {
    // A search still on the stack stops first; the window closes once it has unwound.
    if (!closeAfterOperation(this, *operations, event))
        return;
    // The main window comes back before this one goes, so the program never stands without a window.
    if (!m_unloaded) {
        // Set before the emit, so the destructor does not emit a second time.
        m_unloaded = true;
        // The thumbnail loader is cancelled before the window goes.
        images->loader->cancel();
        Q_EMIT unloaded();
    }
    QWidget::closeEvent(event);
}

bool frmPicViewer::searchRunning() const {
    // A search counts as running exactly while lblSearchInProgress is visible; searchMode, by
    // contrast, only tells which panel the user chose.
    return !lblSearchInProgress->isHidden();
}

bool frmPicViewer::searchMode() const {
    return optMode[1]->isChecked();
}

void frmPicViewer::refreshLists() {
    try {
        // Either Refresh may throw AppError when the directory is gone; the return below then
        // skips the panel rebuild and the count.
        DirList->Refresh();
        FilList->Refresh();
    } catch (const AppError&) {
        // The directory went away: left to the user's next move, with nothing popping up meanwhile.
        return;
    }
    {
        // Directory and pattern are the same, but the files may not be, so the build is forced.
        FlagScope force(state.ForceImagesList);
        BuildImagesList();
    }
    updateFilesCount();
}

void frmPicViewer::updateFilesCount() {
    lblFilesCount->setText(QStringLiteral("Files in dir: %1").arg(FilList->ListCount()));
}

void frmPicViewer::showDirectoryLabels() {
    images->lblImagesPanelDir->setText(DirList->Path());
    search->lblSearchPanelDir->setText(DirList->Path());
}

void frmPicViewer::ErrMsgProc(const QString& mMsg, const AppError& error) {
    // Example: mMsg "DrvList_Change" with error number 5 gives that name, a line break, then "5",
    // five spaces and the description.
    msgBox(mMsg + QLatin1Char('\n') + QString::number(error.number()) + QStringLiteral("     ") +
               error.description(),
           MsgButtons::Ok, MsgIcon::None, {}, this);
}

void frmPicViewer::ClearViewDisp() {
    // The thumbnail highlight is removed along with the picture, so the panel never marks a
    // picture that the viewport no longer shows.
    if (images->HighlightOn())
        images->ClearPicListRegion();
    viewport->clear();
}

void frmPicViewer::BuildImagesList() {
    // During a search the file list carries the search pattern, so building from it would fill the
    // panel with search results.
    if (searchRunning())
        return;
    QStringList names;
    names.reserve(FilList->ListCount());
    for (int i = 0; i < FilList->ListCount(); ++i)
        names.append(FilList->List(i));
    // The panel gets a copy of the names as they stand now.
    images->BuildImagesList(DirList->Path(), cboPattern->currentText(), names);
}

void frmPicViewer::drvListChange() {
    try {
        // If the new drive cannot be opened, the call throws, and the catch below puts the drive
        // combo back.
        DirList->setPath(drvList->currentDirectory());
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        {
            // Blocked so that setting the drive back to the one of the directory list's path does
            // not run this handler again.
            const QSignalBlocker quiet(drvList);
            drvList->setDrive(DirList->Path());
        }
        ErrMsgProc(QStringLiteral("DrvList_Change"), error);
    }
}

void frmPicViewer::DirListChange() {
    guarded(kModule, QStringLiteral("DirList_Change"), [this] {
        FilList->setPath(DirList->Path());
        // While a search runs, the list follows the search pattern, and the viewport and images
        // panel are left alone.
        if (searchRunning()) {
            FilList->setPattern(search->cboSearchPattern->currentText());
        } else {
            FilList->setPattern(cboPattern->currentText());
            ClearViewDisp();
            // Without auto images the panel is not rebuilt here, so its table can lag behind the
            // list; picListXMouseDown checks for that.
            if (images->autoImagesOn())
                BuildImagesList();
        }
        showDirectoryLabels();
        updateFilesCount();
    });
}

void frmPicViewer::DirListLostFocus() {
    guarded(kModule, QStringLiteral("DirList_LostFocus"), [this] {
        // -1 means no entry is highlighted; otherwise the highlighted entry becomes the open
        // directory when focus leaves.
        if (DirList->ListIndex() != -1)
            DirList->setPath(DirList->List(DirList->ListIndex()));
    });
}

void frmPicViewer::cboPatternClick() {
    guarded(kModule, QStringLiteral("cboPattern_Click"), [this] {
        FilList->setPattern(cboPattern->currentText());
        // In search mode the view pattern changes only the file list and clears the search
        // display.
        if (!searchMode()) {
            ClearViewDisp();
            BuildImagesList();
        } else {
            search->ClearSearchDisp();
        }
        updateFilesCount();
    });
}

void frmPicViewer::optModeClick(int index) {
    guarded(kModule, QStringLiteral("optMode_Click"), [this, index] {
        if (index == 1) {
            images->fraImagesPanel->hide();
            search->fraSearch->show();
            ClearViewDisp();
            // Switching to the search panel empties the images panel as well as the viewport.
            images->ClearImagesPanelDisp();
        } else {
            images->fraImagesPanel->show();
            search->fraSearch->hide();
            ClearViewDisp();
            if (images->autoImagesOn()) {
                // Forced because directory and pattern may be unchanged since the last build.
                FlagScope force(state.ForceImagesList);
                BuildImagesList();
            }
        }
        FilList->Refresh();
    });
}

void frmPicViewer::cmdAutoImagesOnClick() {
    guarded(kModule, QStringLiteral("cmdAutoImagesOn_Click"), [this] {
        images->cmdAutoImagesOn->hide();
        images->picListX->setFocus();
        images->cmdAutoImagesOff->show();
        // Turning auto images on empties the panel and builds nothing yet; the list button enabled
        // below builds it.
        images->ClearImagesPanelDisp();
        images->cmdListImages->setEnabled(true);
        images->cmdListImages->setToolTip(QStringLiteral("Disp all  images in dir"));
    });
}

void frmPicViewer::cmdAutoImagesOffClick() {
    guarded(kModule, QStringLiteral("cmdAutoImagesOff_Click"), [this] {
        images->cmdAutoImagesOn->show();
        images->cmdAutoImagesOff->hide();
        images->picListX->setFocus();
        {
            FlagScope force(state.ForceImagesList);
            // Reruns the directory-change handler with a forced build, which updates the file
            // list, viewport, count and labels in one place.
            DirListChange();
        }
        images->cmdListImages->setEnabled(false);
    });
}

void frmPicViewer::cmdListImagesClick() {
    guarded(kModule, QStringLiteral("cmdListImages_Click"), [this] {
        {
            FlagScope force(state.ForceImagesList);
            BuildImagesList();
        }
        images->picListX->setFocus();
    });
}

void frmPicViewer::FilListClick() {
    // The wait cursor starts only after the early exits and is reset before every message box, so
    // no box appears under a busy cursor.
    std::optional<WaitCursor> wait;
    try {
        if (searchMode()) {
            msgBox(kSearchModeHint, MsgButtons::Ok, MsgIcon::None, {}, this);
            return;
        }
        // With no lot entries, the thumbnail canvas is cleared and the click shows nothing in the
        // viewport.
        if (images->cboPicListLot->count() == 0) {
            images->picListX->clearDrawing();
            return;
        }
        const int fileIndex = FilList->ListIndex();
        if (fileIndex < 0)
            return;
        wait.emplace();
        const QString fullPath = LocalPath::join(DirList->Path(), FilList->List(fileIndex));
        viewport->resetZoomAndScroll();
        // InternalChange is set when picListXMouseDown selects the file, and that handler draws
        // the highlight itself.
        if (images->autoImagesOn() && !state.InternalChange) {
            if (images->HighlightOn())
                images->ClearPicListRegion();
            // With a specific pattern, the file list and the image table are taken to share their
            // order, so the file index is the image index. With "*.*" the list also holds other
            // files, so the image is looked up by path: for files a.txt and b.jpg, clicking b.jpg
            // at index 1 finds image 0.
            qsizetype imageIndex = fileIndex;
            if (cboPattern->currentText() == kAllFiles) {
                imageIndex = images->imageTable().findPath(fullPath);
                if (imageIndex < 0) {
                    wait.reset();
                    msgBox(kInvalidFile, MsgButtons::Ok, MsgIcon::None, {}, this);
                    return;
                }
            }
            // An index past the table, which can happen when the table is older than the list,
            // leaves the panel unchanged but still shows the file.
            if (imageIndex < images->ImagesTotal())
                images->showImage(imageIndex);
        }
        // The viewport shows the file whether or not auto images is on.
        if (!viewport->showFile(fullPath)) {
            wait.reset();
            msgBox(kInvalidImage, MsgButtons::Ok, MsgIcon::None, {}, this);
            return;
        }
    } catch (...) {
        wait.reset();
        ErrMsgProc(QStringLiteral("FilList_Click"), toAppError(std::current_exception()));
    }
}

void frmPicViewer::picListXMouseDown(QPoint position, Qt::MouseButton button) {
    if (button != Qt::LeftButton)
        return;
    try {
        // SelSeq 0 means the press hit no thumbnail.
        images->GetpicSeq(position);
        if (images->SelSeq == 0)
            return;
        {
            // Held while the file list selection moves, so that FilListClick, if reached through
            // it, skips the images-panel part and only loads the viewport.
            FlagScope internal(state.InternalChange);
            if (FilList->ListCount() == 0) {
                images->picListX->clearDrawing();
            } else {
                // Lots and SelSeq count from 1: lot 2, thumbnail 3 gives row LotSize + 2.
                const qsizetype row =
                    qsizetype(images->currentLot() - 1) * ImageLots::LotSize + images->SelSeq - 1;
                // Returning here, or at the check below, also skips the highlight, so a stale
                // thumbnail stays unmarked.
                if (row >= images->ImagesTotal())
                    return;
                const ImageRow& image = images->imageTable().row(row);
                // The table may be older than the list (a directory changed with auto images Off):
                // a thumbnail selects only the file it was drawn from.
                const qsizetype fileIndex = image.FileIndex;
                if (fileIndex >= FilList->ListCount() ||
                    LocalPath::join(DirList->Path(), FilList->List(int(fileIndex))) != image.FullPath)
                    return;
                FilList->setListIndex(int(fileIndex));
                // The new picture starts scrolled to its top left corner.
                viewport->HscrView->setValue(0);
                viewport->VScrView->setValue(0);
            }
        }
        // The old highlight goes first, then DispPicListRegion draws the new one.
        if (images->HighlightOn())
            images->ClearPicListRegion();
        images->DispPicListRegion();
    } catch (...) {
        // A click on the canvas reports nothing.
    }
}
