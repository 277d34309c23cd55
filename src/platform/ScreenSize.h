#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// The available screen size in pixels, the one place windows ask for it. Tests set their own size,
// so that limits that depend on the screen behave the same on every machine.
namespace ScreenSize {

// The size set by setOverride(), else the primary screen's available area.
QSize available();

// The available area of the screen `window` is on (the primary screen's when it has none yet); with
// an override set, that size at the origin.
QRect availableGeometry(const QWidget* window);

// Replaces the screen's size until cleared with an empty size.
void setOverride(QSize size);

} // namespace ScreenSize
