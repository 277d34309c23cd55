#pragma once

#include <QSize>

class QLabel;
class QString;
class QWidget;

// Whether a control's text shows whole in the box its window gave it, at the control's own font.
// The stored geometry was drawn for a narrower font than ours; a window fits its texts once its
// controls are placed and filled.
namespace TextFit {

// The smallest font a text is shrunk to.
constexpr double MinPointSize = 6.0;

// How many pixels a label's, push button's, check box's or option button's text needs beyond its
// box, across and down; 0 by 0 when it shows whole, and for every other control.
QSize overflow(const QWidget* control);

// The width a one-line label needs to show `text` whole at its font: for a label whose text
// changes, placed for the longest it shows.
int labelWidthFor(const QLabel* label, const QString& text);

// Gives each such control of the window whose text is cut a smaller font, half a point at a time,
// until the text shows whole or the font reaches MinPointSize.
void fitWindow(QWidget* window);

} // namespace TextFit
