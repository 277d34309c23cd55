#pragma once

#include <QObject>
#include <QSize>

class ImageSurface;
class QImage;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QWidget;
struct ViewerState;

// The viewer's viewport: the image at its original size inside a fixed frame, its size label,
// the zoom box, the original-size and fit buttons and the two scroll bars. The bars' ranges
// always follow the shown image (its size minus the viewport's, never below 0).
class ImageViewport : public QObject {
    Q_OBJECT
public:
    ImageViewport(QWidget* form, ViewerState& state);

    QFrame* picViewZ = nullptr;
    ImageSurface* picViewX = nullptr;
    ImageSurface* picCopy = nullptr;
    QScrollBar* VScrView = nullptr;
    QScrollBar* HscrView = nullptr;
    QLabel* lblPicSize = nullptr;
    QComboBox* cboResize = nullptr;
    QWidget* piccmdOrigSizeContainer = nullptr;
    QPushButton* cmdOrigSize = nullptr;
    QWidget* piccmdFitInLargeContainer = nullptr;
    QPushButton* cmdFitInLarge = nullptr;
    QWidget* piccmdFitInContainer = nullptr;
    QPushButton* cmdFitIn = nullptr;

    // The inner size of the viewport frame.
    QSize viewportSize() const;

    // Removes the image, puts the bars to 0 and hides the zoom box and the buttons; the zoom box
    // goes back to "+0" unless the program is changing selections itself.
    void clear();
    // Loads a file and shows it at its original size; false, with the viewport emptied, when the
    // file does not open as a picture.
    bool showFile(const QString& fullPath);
    // Shows a picture already loaded from `fullPath` at its original size.
    void showImage(const QString& fullPath, const QImage& image);
    // Both bars to 0 and "+0" as the applied zoom.
    void resetZoomAndScroll();
    // Sets the bars' ranges from the shown image.
    void updateScrollRanges();

private:
    void placeImage();

    ViewerState& m_state;
    QWidget* m_clip = nullptr; // the viewport frame's inner area, which clips the image
};
