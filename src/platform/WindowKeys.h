#pragma once

#include <functional>

class QAbstractButton;
class QWidget;

// The desktop's keys that the program's windows share.
namespace WindowKeys {

// Escape in the window (in any of its controls that leaves the key alone) does what `action`
// does: what the window's Close or Cancel button does, or closing the window where it has none.
void onEscape(QWidget* window, std::function<void()> action);
// Escape clicks the button (while it is enabled), as the user would.
void onEscape(QWidget* window, QAbstractButton* button);

// The keys of a list of directories and files, while the list has the focus: Enter opens the
// current entry (as a double-click does), Backspace goes up one directory, Delete deletes the
// selection (with the question the menu item asks), F5 reads the list again. A key without an
// action is left to the list.
struct ListActions {
    std::function<void()> open;
    std::function<void()> up;
    std::function<void()> remove;
    std::function<void()> refresh;
};
void onListKeys(QWidget* list, ListActions actions);

// A control the mouse works by a press (a link-like label): it takes the focus by Tab, and Enter or
// Space does what the press does.
void makeKeyboardReachable(QWidget* control, std::function<void()> press);

// The desktop's copy keys (Ctrl+C, Ctrl+Insert) in a control that shows something to copy; the
// control takes the focus by a click or Tab.
void onCopy(QWidget* control, std::function<void()> copy);

} // namespace WindowKeys
