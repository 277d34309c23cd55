/*
 * Builds the viewer's viewport on the form and keeps the shown image, its scroll bars and the zoom
 * controls in step. picViewX sits inside m_clip, which covers the sunken frame's inner area, and
 * each bar change moves picViewX to minus the bars' values. picCopy stays hidden and holds the
 * loaded picture for ImageZoom to return to. showImage and clear write the shown file and its
 * pixel size into the shared ViewerState. The zoom box is reset only while InternalChange is
 * raised, which ImageZoom::cboResizeClick checks before it acts.
 */
#include "viewer/ImageViewport.h"

#include "platform/CommandIcons.h"
#include "platform/FormControls.h"
#include "viewer/ImageSurface.h"
#include "viewer/PhotoReader.h"
#include "viewer/ViewerState.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

namespace {
// The index of "+0" in cboResize, after the three entries -75, -50 and -25.
constexpr int kOriginalIndex = 3;

QPushButton* pictureButton(QWidget* container, const char* name, CommandIcon icon, const QString& tip) {
    auto* button = named(new QPushButton(container), name);
    button->setIcon(commandIcon(icon));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(0, 0, Twips::toPixelsX(255), Twips::toPixelsY(255));
    return button;
}
} // namespace

ImageViewport::ImageViewport(QWidget* form, ViewerState& state) : QObject(form), m_state(state) {
    picViewZ = named(new QFrame(form), "picViewZ");
    picViewZ->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picViewZ->setLineWidth(2);
    placeTwips(picViewZ, 180, 2850, 4575, 3345);
    // picViewX is a child of this clip widget, so when it moves to negative offsets it is cut at
    // the frame's border instead of drawing over it.
    m_clip = new QWidget(picViewZ);
    m_clip->setGeometry(picViewZ->contentsRect());
    picViewX = named(new ImageSurface(m_clip), "picViewX");
    // Parented to the frame but hidden: it only keeps the untouched picture for the original-size
    // and fit-in commands.
    picCopy = named(new ImageSurface(picViewZ), "picCopy");
    picCopy->hide();

    VScrView = named(new QScrollBar(Qt::Vertical, form), "VScrView");
    placeTwips(VScrView, 4770, 2850, 255, 3315);
    HscrView = named(new QScrollBar(Qt::Horizontal, form), "HscrView");
    placeTwips(HscrView, 180, 6210, 4545, 285);
    // setValue, setRange clamping and user scrolling all end here, so the image always sits at
    // minus the bars' values.
    connect(HscrView, &QScrollBar::valueChanged, this, &ImageViewport::placeImage);
    connect(VScrView, &QScrollBar::valueChanged, this, &ImageViewport::placeImage);

    lblPicSize = named(new QLabel(QStringLiteral(" w=   h=   (pixels)"), form), "lblPicSize");
    lblPicSize->setTextFormat(Qt::PlainText);
    lblPicSize->setToolTip(QStringLiteral("+/- percentage"));
    placeTwips(lblPicSize, 210, 2610, 1665, 225);

    cboResize = named(new QComboBox(form), "cboResize");
    cboResize->setToolTip(QStringLiteral("+/- percentage"));
    placeTwips(cboResize, 1710, 2490, 705, 330);
    for (int v = -75; v <= -25; v += 25)
        cboResize->addItem(QString::number(v));
    // Together with the negative entries this gives 20 items: -75, -50, -25, then +0 to +800 in
    // steps of 50.
    for (int v = 0; v <= 800; v += 50)
        cboResize->addItem(QStringLiteral("+%1").arg(v));
    cboResize->setCurrentIndex(kOriginalIndex);

    // Each button container is a 270-twip square at top 2520; only the left edge differs.
    auto container = [form](const char* name, double left) {
        auto* box = named(new QWidget(form), name);
        placeTwips(box, left, 2520, 270, 270);
        return box;
    };
    piccmdOrigSizeContainer = container("piccmdOrigSizeContainer", 2430);
    cmdOrigSize = pictureButton(piccmdOrigSizeContainer, "cmdOrigSize", CommandIcon::ZoomOriginal,
                                QStringLiteral("Return to original size"));
    piccmdFitInLargeContainer = container("piccmdFitInLargeContainer", 2700);
    cmdFitInLarge = pictureButton(piccmdFitInLargeContainer, "cmdFitInLarge", CommandIcon::FitInLarge,
                                  QStringLiteral("Fit in - large"));
    piccmdFitInContainer = container("piccmdFitInContainer", 2970);
    cmdFitIn = pictureButton(piccmdFitInContainer, "cmdFitIn", CommandIcon::FitIn, QStringLiteral("Fit in"));
}

QSize ImageViewport::viewportSize() const {
    return picViewZ->contentsRect().size();
}

void ImageViewport::resetZoomAndScroll() {
    HscrView->setValue(0);
    VScrView->setValue(0);
    // Setting the index under InternalChange makes cboResizeClick return at once, so no zoom is
    // applied.
    FlagScope internal(m_state.InternalChange);
    cboResize->setCurrentIndex(kOriginalIndex);
    m_state.LastResizeIndex = kOriginalIndex;
}

void ImageViewport::clear() {
    picViewX->clearImage();
    HscrView->setValue(0);
    VScrView->setValue(0);
    // With no image, updateScrollRanges takes an empty size, so both ranges become 0.
    picViewX->resize(viewportSize());
    updateScrollRanges();
    lblPicSize->clear();
    cboResize->hide();
    // Skipped when the caller already holds InternalChange, so a selection change the program is
    // making leaves the zoom box as it is.
    if (!m_state.InternalChange) {
        FlagScope internal(m_state.InternalChange);
        cboResize->setCurrentIndex(kOriginalIndex);
        m_state.LastResizeIndex = kOriginalIndex;
    }
    for (QWidget* box : {piccmdOrigSizeContainer, piccmdFitInContainer, piccmdFitInLargeContainer})
        box->hide();
    // PicWidth and PicHeight at 0 make cboResizeClick ignore the zoom box until a new picture is
    // shown.
    m_state.CurPicFile.clear();
    m_state.PicWidth = 0;
    m_state.PicHeight = 0;
}

bool ImageViewport::showFile(const QString& fullPath) {
    picViewX->clearImage();
    picCopy->clearImage();
    const QImage image = PhotoReader::read(fullPath);
    if (image.isNull()) {
        // Nothing is shown now, so nothing may be taken for the shown file.
        clear();
        return false;
    }
    showImage(fullPath, image);
    return true;
}

void ImageViewport::showImage(const QString& fullPath, const QImage& image) {
    picViewX->setImage(image);
    // The path and original pixel size go into the shared state, where ImageZoom reads them as the
    // size for "+0".
    m_state.CurPicFile = fullPath;
    m_state.PicWidth = image.width();
    m_state.PicHeight = image.height();
    lblPicSize->setText(QStringLiteral("w=%1  h=%2").arg(image.width()).arg(image.height()));
    picCopy->setImage(image);
    updateScrollRanges();
    cboResize->show();
    piccmdOrigSizeContainer->show();
    const QSize viewport = viewportSize();
    // E.g. a 300x220 viewport and a 400x200 image: the width does not fit, so both fit buttons are
    // shown.
    const bool fits = viewport.width() >= image.width() && viewport.height() >= image.height();
    piccmdFitInContainer->setVisible(!fits);
    piccmdFitInLargeContainer->setVisible(!fits);
}

void ImageViewport::updateScrollRanges() {
    const QSize shown = picViewX->hasImage() ? picViewX->size() : QSize();
    const QSize viewport = viewportSize();
    // E.g. an 800x600 image in a 300x220 viewport gives ranges 0..500 and 0..380; a smaller image
    // gives 0.
    HscrView->setRange(0, std::max(0, shown.width() - viewport.width()));
    VScrView->setRange(0, std::max(0, shown.height() - viewport.height()));
    // max(1, ...) keeps the page step positive even if the frame's inner area has no size.
    HscrView->setPageStep(std::max(1, viewport.width()));
    VScrView->setPageStep(std::max(1, viewport.height()));
    // Called again because setRange may have clamped the bars' values without the image having
    // moved.
    placeImage();
}

void ImageViewport::placeImage() {
    // E.g. H=100, V=40 moves the image 100 px left and 40 px up inside the clip widget.
    picViewX->move(-HscrView->value(), -VScrView->value());
}
