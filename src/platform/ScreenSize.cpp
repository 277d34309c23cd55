#include "platform/ScreenSize.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
QSize gOverride;
}

QSize ScreenSize::available() {
    if (!gOverride.isEmpty())
        return gOverride;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().size();
    return {};
}

void ScreenSize::setOverride(QSize size) {
    gOverride = size;
}
