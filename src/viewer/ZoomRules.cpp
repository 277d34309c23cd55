/*
 * Computes sizes for zoom steps and fit-in views. When growing, zoom checks the original, the
 * shown and the wanted size in that order against the screen; when shrinking, it checks them
 * against MinSide. It returns either the rounded wanted size or a refusal text. fitIn shrinks from
 * the original in whole-percent steps until the image fits.
 */
#include "viewer/ZoomRules.h"

#include <cmath>

namespace ZoomRules {

namespace {
QString limits(QSizeF screen) {
    return QString::number(screen.width()) + QLatin1Char('/') + QString::number(screen.height());
}
// Reads "16/16" while MinSide is 16.
const QString kMinLimits = QStringLiteral("%1/%1").arg(MinSide);
} // namespace

double factor(int value) {
    return std::sqrt(1.0 + value / 100.0);
}

Step zoom(QSize original, QSize shown, QSizeF screen, int value) {
    if (value == 0)
        return {original, {}};
    const double f = factor(value);
    // Scaled from the original, not from the shown size, so a value names an absolute zoom level
    // rather than a step on top of the last one.
    const QSizeF wanted(original.width() * f, original.height() * f);
    const QSize rounded(int(std::lround(wanted.width())), int(std::lround(wanted.height())));
    const double w = screen.width(), h = screen.height();
    if (value > 0) {
        if (original.width() > w || original.height() > h)
            return {{},
                    QStringLiteral("Orig image width/height already exceeded the maximum allowed (") +
                        limits(screen) + QStringLiteral(" pixels)")};
        if (shown.width() >= w || shown.height() >= h) {
            const bool originalIsScreen = original.width() == w && original.height() == h;
            const bool shownSmaller = shown.width() < original.width() && shown.height() < original.height();
            if (!(originalIsScreen && shownSmaller)) {
                return {{},
                        (originalIsScreen
                             ? QStringLiteral("Image width/height exceeded the max allowed (")
                             : QStringLiteral("Image width/height cannot exceed the maximum allowed (")) +
                            limits(screen) + QStringLiteral(" pixels)")};
            }
            return {rounded, {}};
        }
        // Example: screen 1920x1080, original 800x600 and value 300 give factor 2 and wanted
        // 1600x1200, which is refused because 1200 reaches 1080.
        if (wanted.width() >= w || wanted.height() >= h)
            return {{},
                    QStringLiteral("Will exceed max allowed ") + limits(screen) + QStringLiteral(" pixels")};
        return {rounded, {}};
    }
    // A side exactly at MinSide already counts as too small, because the tests use <=.
    if (original.width() <= MinSide || original.height() <= MinSide)
        return {{},
                QStringLiteral("Image width/height below the minimum allowed (") + kMinLimits +
                    QStringLiteral(" pixels)")};
    if (shown.width() <= MinSide || shown.height() <= MinSide)
        return {{},
                QStringLiteral("Image width/height cannot go below the minimum allowed (") + kMinLimits +
                    QStringLiteral(" pixels)")};
    // Example: original 40x30 and value -75 give factor 0.5 and wanted 20x15, which is refused
    // because 15 is at most 16.
    if (wanted.width() <= MinSide || wanted.height() <= MinSide)
        return {{}, QStringLiteral("Will fall below min allowed ") + kMinLimits + QStringLiteral(" pixels")};
    return {rounded, {}};
}

std::optional<QSize> fitIn(QSize original, QSize area, int minSide) {
    double w = original.width(), h = original.height();
    // Each pass takes k percent off the original, not off the last result, so no rounding builds
    // up. Original 1000x500 in area 800x600 stops at k = 20 with 800x400, and an image that
    // already fits comes back unchanged.
    for (int k = 0; w > area.width() || h > area.height();) {
        ++k;
        w = (100 - k) * double(original.width()) / 100;
        h = (100 - k) * double(original.height()) / 100;
        if (h < minSide || w < minSide)
            return std::nullopt;
    }
    return QSize(int(std::lround(w)), int(std::lround(h)));
}

} // namespace ZoomRules
