#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

// The viewer's zoom and fit rules. A zoom value is a percentage of the image's area: each side
// grows by the square root of (1 + value / 100). A zoomed image stays smaller than the screen and
// larger than MinSide pixels each way.
namespace ZoomRules {

constexpr int MinSide = 16;
constexpr int MinSideLarge = 32;

// The factor on each side for a zoom value.
double factor(int value);

// The outcome of a zoom step: the new size, or the message that refuses it.
struct Step {
    QSize size;
    QString refusal;
    bool refused() const { return !refusal.isEmpty(); }
};
// `original` is the image's own size, `shown` its size now, `screen` the screen's size.
Step zoom(QSize original, QSize shown, QSizeF screen, int value);

// Shrinks the original in steps of 1 % of its size until it fits `area`; nothing when a side
// would fall below `minSide` first.
std::optional<QSize> fitIn(QSize original, QSize area, int minSide);

} // namespace ZoomRules
