#pragma once

#include <QSize>

// The available screen size in pixels, the one place windows ask for it. Tests set their own size,
// so that limits that depend on the screen behave the same on every machine.
namespace ScreenSize {

// The size set by setOverride(), else the primary screen's available area.
QSize available();

// Replaces the screen's size until cleared with an empty size.
void setOverride(QSize size);

} // namespace ScreenSize
