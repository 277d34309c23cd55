#pragma once

#include <QByteArrayView>

// The orientation a camera or phone records for a photo (EXIF tag 0x0112): how the stored pixels
// are turned to stand upright. The one reader of it; everything that draws a photo asks here.
namespace ExifOrientation {

// 1 as stored, 2 mirrored left to right, 3 turned half round, 4 mirrored top to bottom,
// 5 mirrored along the main diagonal, 6 turned a quarter clockwise, 7 mirrored along the other
// diagonal, 8 turned a quarter anticlockwise.
enum Value : int { AsStored = 1, Transpose = 5, Clockwise = 6, Anticlockwise = 8 };

// How many bytes from the start of a file are examined: the header reader's own amount, so that
// the sizes it tells and the pictures drawn always agree.
constexpr qsizetype HeadSize = 65536;

// The orientation of a file that starts with `head` (a JPEG's EXIF block or a TIFF file's first
// directory, as far as the first HeadSize bytes hold it); AsStored when it records none or a value
// outside 1 to 8.
int read(QByteArrayView head);

// True when the upright picture's width is the stored height (5 to 8).
constexpr bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace ExifOrientation
