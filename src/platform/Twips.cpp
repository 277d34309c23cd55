/*
 * Converts between twips and pixels using the primary screen's logical DPI, read again on every
 * call, or 96 DPI when there is no screen. At 96 DPI one pixel is 15 twips, so 1440 twips round to
 * 96 pixels.
 */
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace Twips {
namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kFallbackDpi = 96.0;

double dpiX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : kFallbackDpi;
}

double dpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : kFallbackDpi;
}
} // namespace

double perPixelX() {
    return kTwipsPerInch / dpiX();
}

double perPixelY() {
    return kTwipsPerInch / dpiY();
}

int toPixelsX(double twips) {
    return static_cast<int>(std::lround(twips / perPixelX()));
}

int toPixelsY(double twips) {
    return static_cast<int>(std::lround(twips / perPixelY()));
}

double fromPixelsX(int pixels) {
    return pixels * perPixelX();
}

double fromPixelsY(int pixels) {
    return pixels * perPixelY();
}

// Width and height convert as lengths on the same axes, each rounded on its own.
QRect toPixels(double left, double top, double width, double height) {
    return QRect(toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height));
}

} // namespace Twips
