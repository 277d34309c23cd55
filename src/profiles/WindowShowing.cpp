#include "profiles/WindowShowing.h"

#include "platform/Wait.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {
// Notes that a window was hidden, even if it is shown again before the wait looks.
class HideWatch : public QObject {
public:
    explicit HideWatch(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    ~HideWatch() override {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    bool ended() const { return !m_window || m_hidden; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Hide)
            m_hidden = true;
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_hidden = false;
};
} // namespace

void showWindow(QWidget* window, bool modal) {
    if (!window)
        return;
    const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (window->windowModality() != wanted) {
        // Modality changes only while the window is hidden.
        window->hide();
        window->setWindowModality(wanted);
    }
    window->show();
    window->raise();
    window->activateWindow();
    if (!modal)
        return;
    HideWatch watch(window);
    Wait::whileTrue([&watch] { return !watch.ended(); });
}
