#pragma once

#include <QRect>

// The screen area the program's windows may use, in pixels. Tests set it (the offscreen screen is
// 800 x 600, the program's documentation reckons with 1024 x 768).
namespace ScreenArea {

QRect available();
// Replaces the real area until called with an empty rectangle.
void setForTests(const QRect& area);

} // namespace ScreenArea
