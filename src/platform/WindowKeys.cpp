/*
 * Attaches key handling to widgets through one event filter, KeyFilter. Each function creates the
 * filter as a child of the watched widget, so it is destroyed with that widget. On each key press
 * the filter asks its match function for an action. An empty action lets the key go on, and a
 * non-empty one runs and consumes the key. No filter is ever removed, so calling a function twice
 * on one widget installs a second filter.
 */
#include "platform/WindowKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace WindowKeys {
namespace {

// Runs the action that `match` finds for a key pressed in the watched widget (or passed up to it).
class KeyFilter : public QObject {
public:
    using Match = std::function<std::function<void()>(const QKeyEvent& key)>;

    KeyFilter(QWidget* watched, Match match) : QObject(watched), m_match(std::move(match)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const std::function<void()> action = m_match(*static_cast<QKeyEvent*>(event));
        // Returning false leaves the key to the widget, and from there to its parents.
        if (!action)
            return false;
        action();
        return true;
    }

private:
    Match m_match;
};

// The key alone (a keypad key counts as the same key).
int plainKey(const QKeyEvent& key) {
    // Shift, Ctrl, Alt or Meta turn the result into 0, which matches no key; the keypad flag alone
    // is ignored, so keypad Enter matches.
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier ? key.key() : 0;
}

} // namespace

void onEscape(QWidget* window, std::function<void()> action) {
    new KeyFilter(window, [action = std::move(action)](const QKeyEvent& key) {
        // An empty action passed in behaves as no match, leaving Escape to the window.
        return plainKey(key) == Qt::Key_Escape ? action : std::function<void()>();
    });
}

void onEscape(QWidget* window, QAbstractButton* button) {
    onEscape(window, [button] {
        // A disabled button still consumes Escape, but nothing happens.
        if (button->isEnabled())
            button->click();
    });
}

void onListKeys(QWidget* list, ListActions actions) {
    new KeyFilter(list, [list, actions = std::move(actions)](const QKeyEvent& key) {
        // Ctrl+A selects every entry where more than one may be selected.
        auto* view = qobject_cast<QAbstractItemView*>(list);
        // Checked before the plain keys, and only for a view that allows several selected entries;
        // otherwise Ctrl+A goes on to the list.
        if (view && key.matches(QKeySequence::SelectAll) &&
            (view->selectionMode() == QAbstractItemView::MultiSelection ||
             view->selectionMode() == QAbstractItemView::ExtendedSelection))
            return std::function<void()>([view] { view->selectAll(); });
        switch (plainKey(key)) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // An action left unset in ListActions is empty, so its key is left to the list.
            return actions.open;
        case Qt::Key_Backspace:
            return actions.up;
        case Qt::Key_Delete:
            return actions.remove;
        case Qt::Key_F5:
            return actions.refresh;
        default:
            return std::function<void()>();
        }
    });
}

void makeKeyboardReachable(QWidget* control, std::function<void()> press) {
    control->setFocusPolicy(Qt::StrongFocus);
    new KeyFilter(control, [press = std::move(press)](const QKeyEvent& key) {
        const int k = plainKey(key);
        return k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space ? press
                                                                               : std::function<void()>();
    });
}

void onCopy(QWidget* control, std::function<void()> copy) {
    control->setFocusPolicy(Qt::StrongFocus);
    new KeyFilter(control, [copy = std::move(copy)](const QKeyEvent& key) {
        return key.matches(QKeySequence::Copy) ? copy : std::function<void()>();
    });
}

} // namespace WindowKeys
