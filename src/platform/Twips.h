#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Geometry is specified and stored in twips (1/1440 inch); the screen's logical DPI converts them.
namespace Twips {

double perPixelX();
double perPixelY();

int toPixelsX(double twips);
int toPixelsY(double twips);
double fromPixelsX(int pixels);
double fromPixelsY(int pixels);

QRect toPixels(double left, double top, double width, double height);

} // namespace Twips
