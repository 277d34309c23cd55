#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The arithmetic of the images panel: images are numbered from 0 in file-list order and divided
// into lots of 48; a lot is drawn on a canvas of 12 rows of 4 thumbnails, seen a panel of 3 rows
// at a time. Rows and columns count from 1.
namespace ImageLots {

constexpr int LotSize = 48;
constexpr int PanelSize = LotSize / 4;
constexpr int Columns = 4;
constexpr int RowsPerLot = LotSize / Columns;
constexpr int RowsPerPanel = PanelSize / Columns;
constexpr int Panels = 4;
constexpr int ThumbnailSide = 32;
constexpr int ColumnPitch = 64;
constexpr int RowPitch = 84;
constexpr int CaptionLength = 8;
constexpr QSize CanvasSize{272, 1008};
constexpr int ScrollMaximum = 756;
constexpr int ScrollLargeChange = 84;

int lotCount(qsizetype imagesTotal);
// Images in lot `lot` (from 1): the rest after the earlier lots, at most LotSize.
int imagesInLot(qsizetype imagesTotal, int lot);
// "Images in current lot: 12  (max 48 per lot)"
QString lotText(int imagesInLot);
// "Total images: 49,  contained in 2 lots."
QString totalText(qsizetype imagesTotal);
// How many of the four panel buttons, from the first, a lot of this size enables.
int enabledPanelButtons(int imagesInLot);

// Top left of the thumbnail at a cell.
QPoint thumbnailOrigin(int row, int column);
// Where the caption under that thumbnail starts.
QPoint captionOrigin(int row, int column);
// The selection rectangle around a cell, corners included.
QRect selectionRect(int row, int column);
// The name of a file without its extension, cut to CaptionLength characters.
QString caption(const QString& fileName);

// The cell under a canvas position; seq (1-48) is 0 for a cell behind the lot's last image.
struct Cell {
    int row = 0;
    int column = 0;
    int seq = 0;
};
Cell GetpicSeq(int x, int y, QSize canvas, int imagesInLot);

// Where an image (by its index among the directory's images) lies: its lot (from 1), its cell,
// the panel (from 0) that shows it and the panel bar's value that brings that panel into view.
struct Place {
    int lot = 1;
    int row = 1;
    int column = 1;
    int panel = 0;
    int scroll = 0;
};
Place placeOf(qsizetype imageIndex, int scrollMaximum = ScrollMaximum);
// The bar value that shows a panel (from 0), never beyond the bar's maximum.
int panelScroll(int panel, int scrollMaximum = ScrollMaximum);

} // namespace ImageLots
