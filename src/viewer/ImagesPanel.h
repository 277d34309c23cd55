#pragma once

#include "viewer/ImageTable.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QWidget;
class ThumbnailCanvas;
class ThumbnailLoader;
struct ViewerState;

// The frame "List panel - images in directory": the images of the shown directory as thumbnails,
// one lot of 48 at a time, on a canvas of four panels that the bar and the panel buttons move
// through. Thumbnails are decoded off the window thread and drawn as they arrive.
class ImagesPanel : public QObject {
    Q_OBJECT
public:
    ImagesPanel(QWidget* form, ViewerState& state);

    QGroupBox* fraImagesPanel = nullptr;
    QWidget* picImagesInDirContainer = nullptr;
    QLabel* lblImagesPanelDir = nullptr;
    QWidget* picAutoImagesContainer = nullptr;
    QPushButton* cmdAutoImagesOn = nullptr;
    QPushButton* cmdAutoImagesOff = nullptr;
    QPushButton* cmdListImages = nullptr;
    QLabel* lblPicsCount = nullptr;
    QLabel* lblPicsOnPanel = nullptr;
    QComboBox* cboPicListLot = nullptr;
    QWidget* picListZ = nullptr;
    ThumbnailCanvas* picListX = nullptr;
    QScrollBar* VscrPicList = nullptr;
    QWidget* piccmdPanelRefContainer = nullptr;
    std::array<QPushButton*, 4> cmdPanelRef{};
    QLabel* lblImagesPanelHelp = nullptr;
    ThumbnailLoader* loader = nullptr;

    // Builds the table of the directory's images from the file list's names and draws lot 1;
    // skipped when directory and pattern are those of the last build and no build is forced.
    void BuildImagesList(const QString& directory, const QString& pattern, const QStringList& fileNames);
    // Draws the lot chosen in the lot box.
    void DispLotImages();
    // Sets SelRow, SelCol and SelSeq from a canvas position.
    void GetpicSeq(QPoint canvasPosition);
    void DispPicListRegion();
    void ClearPicListRegion();
    void ClearImagesPanelDisp();
    // Brings the thumbnail of an image (its index among the directory's images) into view:
    // its lot, its panel and the selection rectangle.
    void showImage(qsizetype imageIndex);

    const ImageTable& imageTable() const { return m_table; }
    qsizetype ImagesTotal() const { return m_table.ImagesTotal(); }
    int ImagesInLot() const { return m_imagesInLot; }
    // The lot shown (from 1), 0 when the lot box is empty.
    int currentLot() const;
    bool HighlightOn() const;
    bool autoImagesOn() const;

    int SelRow = 0;
    int SelCol = 0;
    int SelSeq = 0;

Q_SIGNALS:
    // Every thumbnail of the shown lot is drawn.
    void lotDrawn();

private:
    void cboPicListLotClick();
    void cmdPanelRefClick(int index);
    void drawThumbnail(quint64 ticket, int index, const QImage& image);

    ViewerState& m_state;
    ImageTable m_table;
    int m_imagesInLot = 0;
    qsizetype m_lotFirst = 0;
};
