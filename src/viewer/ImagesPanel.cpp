/*
 * Builds the images list panel and shows the shown directory's images as thumbnails, one lot at a
 * time. BuildImagesList filters the file names into an ImageTable, fills the lot box and calls
 * DispLotImages. That method hands the current lot's paths to ThumbnailLoader, which reports each
 * thumbnail through drawThumbnail and signals the end of the lot as lotDrawn. DispLotImages sets
 * m_lotFirst and m_imagesInLot, which drawThumbnail and GetpicSeq read. A selection comes from
 * GetpicSeq or showImage and is drawn by DispPicListRegion. Lot box changes the program makes
 * itself are done under the shared InternalChange flag, so cboPicListLotClick ignores them.
 */
#include "viewer/ImagesPanel.h"

#include "platform/CommandIcons.h"
#include "platform/ErrorReport.h"
#include "platform/FormControls.h"
#include "platform/WaitCursor.h"
#include "viewer/ImageLots.h"
#include "viewer/ThumbnailCanvas.h"
#include "viewer/ThumbnailLoader.h"
#include "viewer/Thumbnails.h"
#include "viewer/ViewerHelp.h"
#include "viewer/ViewerState.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {
const QString kModule = QStringLiteral("picViewer");

// Steps that report nothing: an error only ends them.
template <typename Body> void ignoringErrors(Body&& body) {
    // Any exception ends the body where it was thrown, and nothing reaches the caller or any
    // report.
    try {
        body();
    } catch (...) {
    }
}

QLabel* rightAligned(QLabel* label) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

ImagesPanel::ImagesPanel(QWidget* form, ViewerState& state) : QObject(form), m_state(state) {
    fraImagesPanel =
        named(new QGroupBox(QStringLiteral("List panel - images in directory"), form), "fraImagesPanel");
    placeTwips(fraImagesPanel, 5220, 540, 4455, 6015);
    QWidget* frame = fraImagesPanel;

    picImagesInDirContainer = named(new QWidget(frame), "picImagesInDirContainer");
    placeTwips(picImagesInDirContainer, 120, 270, 4245, 585);
    lblImagesPanelDir = named(new QLabel(picImagesInDirContainer), "lblImagesPanelDir");
    lblImagesPanelDir->setTextFormat(Qt::PlainText);
    lblImagesPanelDir->setWordWrap(true);
    QFont bold = lblImagesPanelDir->font();
    bold.setBold(true);
    lblImagesPanelDir->setFont(bold);
    lblImagesPanelDir->setGeometry(picImagesInDirContainer->rect());

    picAutoImagesContainer = named(new QWidget(frame), "picAutoImagesContainer");
    placeTwips(picAutoImagesContainer, 120, 930, 375, 375);
    cmdAutoImagesOff =
        named(new QPushButton(QStringLiteral("Off"), picAutoImagesContainer), "cmdAutoImagesOff");
    cmdAutoImagesOff->setToolTip(QStringLiteral("Toggle auto images on/off.  Current status is Off"));
    cmdAutoImagesOn = named(new QPushButton(QStringLiteral("On"), picAutoImagesContainer), "cmdAutoImagesOn");
    cmdAutoImagesOn->setToolTip(QStringLiteral("Toggle auto images on/off.  Current status is On."));
    // Both buttons fill the same container. The visible one shows the state: On is raised and Off
    // hidden, so auto images starts on.
    for (QPushButton* button : {cmdAutoImagesOff, cmdAutoImagesOn})
        button->setGeometry(picAutoImagesContainer->rect());
    cmdAutoImagesOn->raise();
    cmdAutoImagesOff->hide();

    cmdListImages = named(new QPushButton(frame), "cmdListImages");
    cmdListImages->setIcon(commandIcon(CommandIcon::ListImages));
    cmdListImages->setToolTip(QStringLiteral("Disp all  images in dir"));
    placeTwips(cmdListImages, 540, 960, 345, 345);

    lblPicsCount =
        named(rightAligned(new QLabel(QStringLiteral("Total images in dir:"), frame)), "lblPicsCount");
    placeTwips(lblPicsCount, 1020, 1320, 3225, 195);
    lblPicsOnPanel =
        named(rightAligned(new QLabel(QStringLiteral("Images in current lot:"), frame)), "lblPicsOnPanel");
    placeTwips(lblPicsOnPanel, 960, 1530, 3315, 225);

    cboPicListLot = named(new QComboBox(frame), "cboPicListLot");
    cboPicListLot->setToolTip(QStringLiteral("Select lot number"));
    cboPicListLot->setFrame(false);
    placeTwips(cboPicListLot, 3690, 960, 615, 315);

    picListZ = named(new QWidget(frame), "picListZ");
    placeTwips(picListZ, 90, 1830, 4005, 3795);
    picListX = named(new ThumbnailCanvas(picListZ), "picListX");
    picListX->move(0, 0);

    VscrPicList = named(new QScrollBar(Qt::Vertical, frame), "VscrPicList");
    placeTwips(VscrPicList, 4110, 1830, 240, 3795);
    // The range comes from ImageLots constants and never changes; the panel buttons jump to
    // fractions of this maximum.
    VscrPicList->setRange(0, ImageLots::ScrollMaximum);
    VscrPicList->setSingleStep(1);
    VscrPicList->setPageStep(ImageLots::ScrollLargeChange);

    piccmdPanelRefContainer = named(new QWidget(frame), "piccmdPanelRefContainer");
    placeTwips(piccmdPanelRefContainer, 2970, 5670, 1365, 285);
    // Integer division, so e.g. a 91-pixel container gives four 22-pixel buttons and 3 pixels
    // unused.
    const int buttonWidth = piccmdPanelRefContainer->width() / 4;
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::number(i + 1), piccmdPanelRefContainer);
        button->setObjectName(QStringLiteral("cmdPanelRef(%1)").arg(i));
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
        button->setGeometry(i * buttonWidth, 0, buttonWidth, piccmdPanelRefContainer->height());
        cmdPanelRef[i] = button;
        // i is captured by value, so each button passes its own index 0 to 3.
        connect(button, &QPushButton::clicked, this, [this, i] { cmdPanelRefClick(i); });
    }

    lblImagesPanelHelp = ViewerHelp::makeHelpLabel(frame, "lblImagesPanelHelp", &ViewerHelp::imagesPanel);
    placeTwips(lblImagesPanelHelp, 120, 5700, 255, 225);

    loader = new ThumbnailLoader(this);
    connect(loader, &ThumbnailLoader::thumbnailReady, this, &ImagesPanel::drawThumbnail);
    connect(loader, &ThumbnailLoader::finished, this, &ImagesPanel::lotDrawn);
    connect(cboPicListLot, &QComboBox::currentIndexChanged, this, &ImagesPanel::cboPicListLotClick);
    // The canvas is a child of picListZ and moves up by the bar's value, so picListZ shows only
    // its part.
    connect(VscrPicList, &QScrollBar::valueChanged, this, [this](int value) {
        guarded(kModule, QStringLiteral("VscrPicList_Change"), [&] { picListX->move(0, -value); });
    });
}

int ImagesPanel::currentLot() const {
    // The lot number is read from the item's text, e.g. "2" gives 2.
    return cboPicListLot->count() == 0 ? 0 : cboPicListLot->currentText().toInt();
}

bool ImagesPanel::HighlightOn() const {
    return picListX->selection().has_value();
}

bool ImagesPanel::autoImagesOn() const {
    // isHidden rather than isVisible, so the answer stays right while the panel itself is not on
    // screen.
    return !cmdAutoImagesOn->isHidden();
}

void ImagesPanel::BuildImagesList(const QString& directory, const QString& pattern,
                                  const QStringList& fileNames) {
    ignoringErrors([&] {
        // The same directory and pattern as last time keep the table and drawing unless
        // ForceImagesList asks for a rebuild.
        if (directory == m_state.LastImagesDir && pattern == m_state.LastImagesPattern &&
            !m_state.ForceImagesList)
            return;
        // A forced rebuild is used up by this call only.
        m_state.ForceImagesList = false;
        WaitCursor wait;
        ClearImagesPanelDisp();
        m_state.LastImagesDir = directory;
        m_state.LastImagesPattern = pattern;
        // The table is emptied before the early returns below, so an empty directory leaves no
        // rows from the last build.
        m_table = ImageTable();
        if (fileNames.isEmpty())
            return;
        // Thumbnails::opensAsPicture is consulted only under "*.*"; a specific pattern takes every
        // name.
        m_table = ImageTable::build(directory, fileNames, pattern, &Thumbnails::opensAsPicture);
        if (m_table.ImagesTotal() == 0)
            return;
        {
            // The lot box is filled under InternalChange so its index changes do not start a draw;
            // DispLotImages runs once afterwards.
            FlagScope internal(m_state.InternalChange);
            for (int lot = 1; lot <= ImageLots::lotCount(m_table.ImagesTotal()); ++lot)
                cboPicListLot->addItem(QString::number(lot));
            cboPicListLot->setCurrentIndex(0);
        }
        DispLotImages();
    });
}

void ImagesPanel::DispLotImages() {
    ignoringErrors([&] {
        picListX->clearDrawing();
        // Cancelled before m_lotFirst changes, since drawThumbnail maps each arriving index
        // through m_lotFirst.
        loader->cancel();
        VscrPicList->setValue(0);
        m_imagesInLot = 0;
        const int lot = currentLot();
        if (lot <= 0)
            return;
        // Lots count from 1, so lot 1 starts at row 0 and lot 2 starts at row LotSize.
        m_lotFirst = qsizetype(lot - 1) * ImageLots::LotSize;
        m_imagesInLot = ImageLots::imagesInLot(m_table.ImagesTotal(), lot);
        lblPicsOnPanel->setText(ImageLots::lotText(m_imagesInLot));
        lblPicsCount->setText(ImageLots::totalText(m_table.ImagesTotal()));
        QStringList paths;
        paths.reserve(m_imagesInLot);
        for (int i = 0; i < m_imagesInLot; ++i)
            paths.append(m_table.row(m_lotFirst + i).FullPath);
        loader->start(paths, QSize(ImageLots::ThumbnailSide, ImageLots::ThumbnailSide));
        piccmdPanelRefContainer->show();
        const int enabled = ImageLots::enabledPanelButtons(m_imagesInLot);
        // Panel buttons past the count ImageLots gives for this lot's size are disabled.
        for (int i = 0; i < ImageLots::Panels; ++i)
            cmdPanelRef[i]->setEnabled(i < enabled);
    });
}

void ImagesPanel::drawThumbnail(quint64, int index, const QImage& image) {
    // Rows and columns count from 1: index 0 is row 1, column 1, and the row grows by one every
    // Columns thumbnails.
    const int row = index / ImageLots::Columns + 1;
    const int column = index % ImageLots::Columns + 1;
    picListX->drawThumbnail(ImageLots::thumbnailOrigin(row, column), image);
    // An image that failed to decode still gets its cell drawn, but gets no file-name caption.
    if (!image.isNull())
        picListX->drawCaption(ImageLots::captionOrigin(row, column),
                              ImageLots::caption(m_table.row(m_lotFirst + index).FullPath));
}

void ImagesPanel::GetpicSeq(QPoint canvasPosition) {
    guarded(kModule, QStringLiteral("GetpicSeq"), [&] {
        // The cell is worked out from the canvas size and the count of images in the current lot.
        const ImageLots::Cell cell =
            ImageLots::GetpicSeq(canvasPosition.x(), canvasPosition.y(), picListX->size(), m_imagesInLot);
        SelRow = cell.row;
        SelCol = cell.column;
        SelSeq = cell.seq;
    });
}

void ImagesPanel::DispPicListRegion() {
    guarded(kModule, QStringLiteral("DispPicListRegion"), [&] {
        // With no lots there is nothing to select, so the drawing is cleared instead.
        if (cboPicListLot->count() == 0) {
            picListX->clearDrawing();
            return;
        }
        picListX->setSelection(ImageLots::selectionRect(SelRow, SelCol));
    });
}

void ImagesPanel::ClearPicListRegion() {
    guarded(kModule, QStringLiteral("ClearPicListRegion"), [&] { picListX->clearSelection(); });
}

void ImagesPanel::ClearImagesPanelDisp() {
    guarded(kModule, QStringLiteral("ClearImagesPanelDisp"), [&] {
        lblPicsOnPanel->clear();
        lblPicsCount->clear();
        piccmdPanelRefContainer->hide();
        loader->cancel();
        picListX->clearDrawing();
        VscrPicList->setValue(0);
        FlagScope internal(m_state.InternalChange);
        cboPicListLot->clear();
        m_imagesInLot = 0;
    });
}

void ImagesPanel::showImage(qsizetype imageIndex) {
    // The old rectangle is removed first so that only one selection is drawn.
    if (HighlightOn())
        ClearPicListRegion();
    const ImageLots::Place place = ImageLots::placeOf(imageIndex, VscrPicList->maximum());
    // Not under InternalChange, so cboPicListLotClick redraws the new lot, which also resets the
    // bar to 0 before place.scroll is applied below.
    if (currentLot() != place.lot)
        cboPicListLot->setCurrentIndex(place.lot - 1);
    SelRow = place.row;
    SelCol = place.column;
    VscrPicList->setValue(place.scroll);
    DispPicListRegion();
}

void ImagesPanel::cboPicListLotClick() {
    guarded(kModule, QStringLiteral("cbopicListLot_Click"), [&] {
        // Ignores index changes the program makes itself and the empty box, where currentLot gives
        // 0.
        if (!m_state.InternalChange && currentLot() > 0)
            DispLotImages();
    });
}

void ImagesPanel::cmdPanelRefClick(int index) {
    guarded(kModule, QStringLiteral("cmdPanelRef_Click"), [&] {
        if (cboPicListLot->count() == 0)
            return;
        // The maximum is divided first, e.g. a maximum of 100 gives 0, 33, 66 and 99 for buttons 1
        // to 4.
        VscrPicList->setValue(VscrPicList->maximum() / 3 * index);
        picListX->setFocus();
    });
}
