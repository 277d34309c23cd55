/*
 * Adds the zoom commands to the viewport and builds a hidden large view that covers the form. The
 * zoom box stretches the image currently shown, using ZoomRules::zoom with the original size, the
 * shown size and the screen size. The original-size and fit-in commands always start again from
 * the viewport's hidden picCopy. Fit in large draws into its own surface and shows it above the
 * form until Exit clears it. Each handler runs inside guarded, so an error there is reported under
 * this module's name and the handler's name.
 */
#include "viewer/ImageZoom.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/FormControls.h"
#include "platform/WaitCursor.h"
#include "viewer/ImageSurface.h"
#include "viewer/ImageViewport.h"
#include "viewer/ViewerState.h"
#include "viewer/ZoomRules.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <optional>

namespace {
const QString kModule = QStringLiteral("picViewer");
constexpr int kOriginalIndex = 3;
} // namespace

ImageZoom::ImageZoom(QWidget* form, ImageViewport& viewport, ViewerState& state)
    : QObject(form), m_viewport(viewport), m_state(state) {
    picFitInLargeContainer = named(new QWidget(form), "picFitInLargeContainer");
    picFitInLargeContainer->setAutoFillBackground(true);
    placeTwips(picFitInLargeContainer, 75, 0, 9705, 6600);
    picFitInLarge = named(new ImageSurface(picFitInLargeContainer), "picFitInLarge");
    placeTwips(picFitInLarge, 60, 570, 9495, 5835);
    cmdFitInLargeExit =
        named(new QPushButton(QStringLiteral("Exit"), picFitInLargeContainer), "cmdFitInLargeExit");
    QFont bold = cmdFitInLargeExit->font();
    bold.setBold(true);
    cmdFitInLargeExit->setFont(bold);
    placeTwips(cmdFitInLargeExit, 8310, 120, 1155, 330);
    picFitInLargeContainer->hide();
    // The large surface's pixel size is stored in the shared state once; cmdFitInLargeClick fits
    // into this size.
    m_state.LargeAreaWidth = picFitInLarge->width();
    m_state.LargeAreaHeight = picFitInLarge->height();

    connect(m_viewport.cboResize, &QComboBox::currentIndexChanged, this, &ImageZoom::cboResizeClick);
    connect(m_viewport.cmdOrigSize, &QPushButton::clicked, this, &ImageZoom::cmdOrigSizeClick);
    connect(m_viewport.cmdFitIn, &QPushButton::clicked, this, &ImageZoom::cmdFitInClick);
    connect(m_viewport.cmdFitInLarge, &QPushButton::clicked, this, &ImageZoom::cmdFitInLargeClick);
    connect(cmdFitInLargeExit, &QPushButton::clicked, this, &ImageZoom::cmdFitInLargeExitClick);
}

void ImageZoom::showStretched(ImageSurface* surface, const QImage& source, QSize size) {
    surface->setStretched(source, size);
}

void ImageZoom::cboResizeClick() {
    guarded(kModule, QStringLiteral("cboResize_Click"), [this] {
        // InternalChange means the program set the index itself, and a zero size means nothing is
        // shown, since clear and a failed load set both to 0.
        if (m_state.InternalChange || m_state.PicWidth == 0 || m_state.PicHeight == 0)
            return;
        QComboBox* box = m_viewport.cboResize;
        const int index = box->currentIndex();
        // The text gives the percentage, e.g. "+50" becomes 50 and "-25" becomes -25.
        const int value = box->currentText().toInt();
        // The bars go to 0 before the size changes, so the new ranges start from the top-left
        // corner.
        m_viewport.HscrView->setValue(0);
        m_viewport.VScrView->setValue(0);
        ImageSurface* shown = m_viewport.picViewX;
        const QSize original(m_state.PicWidth, m_state.PicHeight);
        const ZoomRules::Step step = ZoomRules::zoom(
            original, shown->size(), QSizeF(m_state.ScreenWidthPx, m_state.ScreenHeightPx), value);
        // After a refusal the box goes back to LastResizeIndex; the reentrant call this triggers
        // returns at once because InternalChange is raised.
        if (step.refused()) {
            msgBox(step.refusal, MsgButtons::Ok, MsgIcon::None, {}, box->window());
            FlagScope internal(m_state.InternalChange);
            box->setCurrentIndex(m_state.LastResizeIndex);
        } else {
            WaitCursor wait;
            // "+0" restores the untouched copy, but only when the shown size differs, which avoids
            // needless work.
            if (value == 0) {
                if (shown->size() != original)
                    shown->setImage(m_viewport.picCopy->image());
            } else {
                showStretched(shown, shown->stretchSource(), step.size);
            }
            // Only an applied zoom updates LastResizeIndex, the index that later refusals return
            // to.
            m_state.LastResizeIndex = index;
            m_viewport.updateScrollRanges();
        }
        shown->setFocus();
    });
}

void ImageZoom::cmdOrigSizeClick() {
    guarded(kModule, QStringLiteral("cmdOrigSize_Click"), [this] {
        if (!m_viewport.picCopy->hasImage())
            return;
        m_viewport.HscrView->setValue(0);
        m_viewport.VScrView->setValue(0);
        m_viewport.picViewX->setImage(m_viewport.picCopy->image());
        m_viewport.picViewX->setFocus();
        FlagScope internal(m_state.InternalChange);
        m_viewport.cboResize->setCurrentIndex(kOriginalIndex);
        m_state.LastResizeIndex = kOriginalIndex;
        m_viewport.updateScrollRanges();
    });
}

void ImageZoom::cmdFitInClick() {
    guarded(kModule, QStringLiteral("cmdFitIn_Click"), [this] {
        if (!m_viewport.picCopy->hasImage())
            return;
        // Held in an optional so the wait cursor can be dropped before the message box opens.
        std::optional<WaitCursor> wait(std::in_place);
        m_viewport.HscrView->setValue(0);
        m_viewport.VScrView->setValue(0);
        const QImage& original = m_viewport.picCopy->image();
        // fitIn gives no size when ZoomRules refuses this image's proportions for the viewport's
        // inner size with the minimum MinSide.
        const auto size = ZoomRules::fitIn(original.size(), m_viewport.viewportSize(), ZoomRules::MinSide);
        if (!size) {
            wait.reset();
            msgBox(QStringLiteral("Due to the relative proportion of width to height of this image,\nunable "
                                  "to implement Fit In"),
                   MsgButtons::Ok, MsgIcon::None, {}, m_viewport.picViewX->window());
            return;
        }
        // The zoom box and LastResizeIndex are left unchanged by fit in.
        showStretched(m_viewport.picViewX, original, *size);
        m_viewport.updateScrollRanges();
        m_viewport.picViewX->setFocus();
    });
}

void ImageZoom::cmdFitInLargeClick() {
    guarded(kModule, QStringLiteral("cmdFitInLarge_Click"), [this] {
        if (!m_viewport.picCopy->hasImage())
            return;
        std::optional<WaitCursor> wait(std::in_place);
        m_viewport.HscrView->setValue(0);
        m_viewport.VScrView->setValue(0);
        const QImage& original = m_viewport.picCopy->image();
        // The large area uses its stored size and the minimum MinSideLarge instead of the
        // viewport's.
        const auto size = ZoomRules::fitIn(
            original.size(), QSize(m_state.LargeAreaWidth, m_state.LargeAreaHeight), ZoomRules::MinSideLarge);
        if (!size) {
            wait.reset();
            msgBox(QStringLiteral("Due to the relative proportion of width to height of this image,\nunable "
                                  "to implement Fit In Large"),
                   MsgButtons::Ok, MsgIcon::None, {}, m_viewport.picViewX->window());
            return;
        }
        // The result goes to the overlay surface; picViewX keeps its image, so closing the overlay
        // shows the viewport unchanged.
        showStretched(picFitInLarge, original, *size);
        // The cursor is restored before the overlay appears.
        wait.reset();
        // Raised so it covers sibling widgets created after it on the form.
        picFitInLargeContainer->raise();
        picFitInLargeContainer->show();
    });
}

void ImageZoom::cmdFitInLargeExitClick() {
    guarded(kModule, QStringLiteral("cmdFitInLargeExit_Click"), [this] {
        // The stretched picture is dropped when the overlay closes; the next fit in large draws it
        // again.
        picFitInLarge->clearImage();
        picFitInLargeContainer->hide();
    });
}
