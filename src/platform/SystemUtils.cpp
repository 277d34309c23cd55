#include "platform/SystemUtils.h"

#include "platform/Directories.h"
#include "platform/Wait.h"

#include <QCloseEvent>
#include <QObject>
#include <QSysInfo>
#include <QWidget>

void sleep(int seconds) {
    // Ends a little after the time, as a loop over a clock would; a monotonic clock has no midnight.
    Wait::forMilliseconds(seconds * 1000);
}

QString DoTempCall() {
    return Directories::systemTempDir();
}

QString GetOS() {
    const QString name = QSysInfo::prettyProductName();
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

bool platformSupported() {
    return !QSysInfo::kernelType().isEmpty();
}

namespace {
const char* const kClosing = "corvalaClosing";

// Swallows close requests unless the program itself is closing the window.
class CloseGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && !watched->property(kClosing).toBool()) {
            event->ignore();
            return true;
        }
        return false;
    }
};

const char* const kGuard = "corvalaCloseGuard";

CloseGuard* guardOf(QWidget* window) {
    return static_cast<CloseGuard*>(window->property(kGuard).value<QObject*>());
}
} // namespace

int EnableCloseButton(QWidget* window, bool enable) {
    if (!window)
        return -1;
    CloseGuard* guard = guardOf(window);
    if (enable == (guard == nullptr))
        return 0; // already in the asked state: the command to change was not found
    const bool visible = window->isVisible();
    // Without CustomizeWindowHint the window system adds its default buttons back.
    Qt::WindowFlags flags = window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
    window->setWindowFlags(enable ? flags | Qt::WindowCloseButtonHint : flags & ~Qt::WindowCloseButtonHint);
    if (enable) {
        window->removeEventFilter(guard);
        delete guard;
        window->setProperty(kGuard, QVariant());
    } else {
        guard = new CloseGuard(window);
        window->installEventFilter(guard);
        window->setProperty(kGuard, QVariant::fromValue<QObject*>(guard));
    }
    if (visible)
        window->show(); // changing window flags hides a window
    return 0;
}

void allowClose(QWidget* window) {
    if (window)
        window->setProperty(kClosing, true);
}
