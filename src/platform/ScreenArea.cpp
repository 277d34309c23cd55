/*
 * Gives the primary screen's usable area, a test replacement when one is set, or 1024 x 768 when
 * there is no screen.
 */
#include "platform/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenArea {
namespace {
QRect& replacement() {
    // A function-local static starting empty, so the real screen is used until setForTests sets a
    // non-empty area.
    static QRect area;
    return area;
}
} // namespace

QRect available() {
    if (!replacement().isEmpty())
        return replacement();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void setForTests(const QRect& area) {
    replacement() = area;
}

} // namespace ScreenArea
