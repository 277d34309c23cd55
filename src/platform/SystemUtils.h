#pragma once

#include <QString>

class QWidget;

// Small system services shared by several windows.

// Returns after `seconds` have passed on a monotonic clock, handling window events meanwhile.
void sleep(int seconds);

// The system temporary path (the caller's environment may point it elsewhere, see Directories).
QString DoTempCall();

// The operating system's name, "Unknown" when the platform does not say.
QString GetOS();
// The start-up check: true on every platform the program is built for.
bool platformSupported();

// Enables or disables a window's close command. Disabled, the window has no close button and
// ignores close requests from the window manager; only the program's own exit closes it
// (allowClose). Returns 0 when done or when there was nothing to change, -1 when `window` is null.
int EnableCloseButton(QWidget* window, bool enable);
// Lets the program's own exit command close a window whose close command is disabled.
void allowClose(QWidget* window);
