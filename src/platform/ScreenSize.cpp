/*
 * Reports the usable screen size, or the usable area of a window's screen, preferring a test
 * override when one is set. The default empty override means the real screens are asked; with no
 * screen at all both results are empty.
 */
#include "platform/ScreenSize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

QRect ScreenSize::availableGeometry(const QWidget* window) {
    if (!gOverride.isEmpty())
        return QRect(QPoint(0, 0), gOverride);
    // A null window, or one not yet on a screen, falls back to the primary screen.
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void ScreenSize::setOverride(QSize size) {
    gOverride = size;
}
