/*
 * Computes the images panel's arithmetic from the header's constants alone: lot counts and sizes
 * with their texts, where thumbnails, captions and frames sit, the cell under a canvas point, and
 * where an image index lies.
 */
#include "viewer/ImageLots.h"

#include "viewer/PathSection.h"

#include <algorithm>

namespace ImageLots {

int lotCount(qsizetype imagesTotal) {
    // Rounds up: 49 images make (49 + 47) / 48 = 2 lots, and 0 make none.
    return int((imagesTotal + LotSize - 1) / LotSize);
}

int imagesInLot(qsizetype imagesTotal, int lot) {
    const qsizetype first = qsizetype(lot - 1) * LotSize;
    // Lot 2 of 49 images starts at 48 and holds 1; a lot past the end holds 0.
    return int(std::clamp<qsizetype>(imagesTotal - first, 0, LotSize));
}

QString lotText(int imagesInLot) {
    return QStringLiteral("Images in current lot: %1  (max %2 per lot)").arg(imagesInLot).arg(LotSize);
}

QString totalText(qsizetype imagesTotal) {
    const int lots = lotCount(imagesTotal);
    // Only exactly one lot is singular; 0 lots read as "0 lots."
    if (lots == 1)
        return QStringLiteral("Total images: %1,  contained in 1 lot").arg(imagesTotal);
    return QStringLiteral("Total images: %1,  contained in %2 lots.").arg(imagesTotal).arg(lots);
}

int enabledPanelButtons(int imagesInLot) {
    // One button per full 12 images plus one, at most 4: 11 images enable 1, 12 enable 2, 48
    // enable 4.
    return std::min(Panels, imagesInLot / PanelSize + 1);
}

QPoint thumbnailOrigin(int row, int column) {
    // Cell (1, 1) starts at (16, 16).
    return {ColumnPitch * column - 48, RowPitch * row - 68};
}

QPoint captionOrigin(int row, int column) {
    return thumbnailOrigin(row, column) + QPoint(-7, 34);
}

QRect selectionRect(int row, int column) {
    const QPoint at = thumbnailOrigin(row, column);
    // For cell (1, 1) the corners are (5, 14) and (59, 70).
    return QRect(QPoint(at.x() - 11, at.y() - 2), QPoint(at.x() + 43, at.y() + 54));
}

QString caption(const QString& fileName) {
    return PathSection(fileName, 3).left(CaptionLength);
}

Cell GetpicSeq(int x, int y, QSize canvas, int imagesInLot) {
    Cell cell;
    const double columnWidth = canvas.width() / double(Columns);
    const double rowHeight = canvas.height() / double(RowsPerLot);
    cell.column = Columns + 1;
    // The first column whose right edge passes x: on a 272-wide canvas columns are 68 wide, so x =
    // 100 gives column 2.
    for (int c = 1; c <= Columns; ++c) {
        if (c * columnWidth > x) {
            cell.column = c;
            break;
        }
    }
    cell.row = RowsPerLot + 1;
    for (int r = 1; r <= RowsPerLot; ++r) {
        if (r * rowHeight > y) {
            cell.row = r;
            break;
        }
    }
    // Counted row by row: row 2, column 3 gives 4·2 + 3 − 4 = 7.
    cell.seq = Columns * cell.row + cell.column - Columns;
    // A point beyond the canvas keeps column 5 or row 13, which zeroes seq.
    if (cell.seq > imagesInLot || cell.column > Columns || cell.row > RowsPerLot)
        cell.seq = 0;
    return cell;
}

int panelScroll(int panel, int scrollMaximum) {
    // Each panel moves a third of the maximum: 252 per panel, so panel 3 reaches 756.
    return std::min(panel * (scrollMaximum / 3), scrollMaximum);
}

Place placeOf(qsizetype imageIndex, int scrollMaximum) {
    Place place;
    place.lot = int(imageIndex / LotSize) + 1;
    const int p = int(imageIndex % LotSize);
    // Index 62 gives p = 14: lot 2, row 4, column 3, panel 1, scroll 252.
    place.row = p / Columns + 1;
    place.column = p % Columns + 1;
    place.panel = p / PanelSize;
    place.scroll = place.panel > 0 ? panelScroll(place.panel, scrollMaximum) : 0;
    return place;
}

} // namespace ImageLots
