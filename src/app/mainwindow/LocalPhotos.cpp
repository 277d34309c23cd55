/*
 * Keeps the local photos window docked beside the main window and makes room for both on the
 * screen. The holder builds frmLocPic through the factory given in the constructor, with the main
 * window as its parent. place docks the window. view works in twips to shrink or move the main
 * window until both fit, then shows the photo window. toggle hides a visible window, or otherwise
 * goes through view, so every show makes room first.
 */
#include "app/mainwindow/LocalPhotos.h"

#include "app/mainwindow/frmMain.h"
#include "platform/ErrorReport.h"
#include "platform/ScreenSize.h"
#include "platform/Twips.h"
#include "transfer/frmLocPic.h"

LocalPhotos::LocalPhotos(frmMain& main)
    : QObject(&main), m_main(main), m_window([this] { return new frmLocPic(&m_main, m_main); }) {}

LocalPhotos::~LocalPhotos() = default;

void LocalPhotos::place() {
    m_window.get()->DoFormPLacement();
}

void LocalPhotos::view() {
    guarded(QStringLiteral("frmMain"), QStringLiteral("mnuViewLocalPhotos_Click"), [this] {
        frmLocPic* window = m_window.get();
        // Widths in twips, frames included: W this window's, S the screen's. A window not shown yet
        // has no frame of its own; it gets one like the main window's.
        const int frame = m_main.frameGeometry().width() - m_main.width();
        const double w = Twips::fromPixelsX(window->width() + frame);
        const double s = Twips::fromPixelsX(ScreenSize::available().width());
        auto mainWidth = [this] { return Twips::fromPixelsX(m_main.frameGeometry().width()); };
        auto mainLeft = [this] { return Twips::fromPixelsX(m_main.frameGeometry().x()); };
        auto narrow = [this, w, s, frame] {
            m_main.move(Twips::toPixelsX(100), m_main.y());
            // std::max keeps at least one pixel of width when the screen is narrower than the
            // photo window. The frame is subtracted because resize sets the inner width. Example:
            // s 19200 and w 4800 give a framed main width of 14250 twips.
            m_main.resize(std::max(1, Twips::toPixelsX(s - w - 150) - frame), m_main.height());
        };
        // First pass: the main window is narrowed when the two widths together exceed the screen.
        // Example: 15000 + 4800 > 19200.
        if (w + mainWidth() > s)
            narrow();
        // The main window can fit in width yet still stand too far right. It is moved to the left
        // edge, the photo window is shown, and the widths are read again; the window is narrowed
        // only if they still overflow.
        if (mainWidth() + mainLeft() + w > s) {
            m_main.move(Twips::toPixelsX(100), m_main.y());
            window->show();
            if (mainWidth() + mainLeft() + w > s)
                narrow();
        }
        window->show();
        window->DoFormPLacement();
    });
}

void LocalPhotos::toggle() {
    frmLocPic* window = m_window.get();
    // Hiding keeps the window loaded; showing it again always goes through view's room-making
    // steps.
    if (window->isVisible())
        window->hide();
    else
        view();
}
