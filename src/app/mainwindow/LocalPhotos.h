#pragma once

#include "platform/FormHolder.h"

#include <QObject>

class frmLocPic;
class frmMain;

// The local photos window as the main window uses it: loaded hidden by the first placement, docked
// after every layout pass and move, shown by "View Local Photos" and toggled by the toolbar.
class LocalPhotos : public QObject {
    Q_OBJECT
public:
    explicit LocalPhotos(frmMain& main);
    ~LocalPhotos() override;

    // Docks the window to the main window, loading it hidden when it is not loaded.
    void place();
    // "View Local Photos": makes room on the screen for both windows, then shows this one.
    void view();
    // The toolbar's "down" button: shows the window when it is hidden, else hides it.
    void toggle();

    FormHolder<frmLocPic>& holder() { return m_window; }

private:
    frmMain& m_main;
    FormHolder<frmLocPic> m_window;
};
