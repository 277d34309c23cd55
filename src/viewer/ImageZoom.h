#pragma once

#include <QObject>

class ImageSurface;
class ImageViewport;
class QPushButton;
class QWidget;
struct ViewerState;

// Zoom, original size, fit in and the large fit-in view of the viewport's image. Zooming stretches
// the image as shown; the original size and fitting start again from the untouched copy.
class ImageZoom : public QObject {
    Q_OBJECT
public:
    ImageZoom(QWidget* form, ImageViewport& viewport, ViewerState& state);

    QWidget* picFitInLargeContainer = nullptr;
    ImageSurface* picFitInLarge = nullptr;
    QPushButton* cmdFitInLargeExit = nullptr;

    void cboResizeClick();
    void cmdOrigSizeClick();
    void cmdFitInClick();
    void cmdFitInLargeClick();
    void cmdFitInLargeExitClick();

private:
    void showStretched(ImageSurface* surface, const QImage& source, QSize size);

    ImageViewport& m_viewport;
    ViewerState& m_state;
};
