/*
 * Holds one FormHolder per profile window, each given a factory lambda that builds its window with
 * the owner (and, for Quick Connect, the main-window link). The show methods take the window
 * through get() and pass it to showWindow or showProfileManager, and the destructor unloads all
 * three.
 */
#include "profiles/ProfileWindows.h"

#include "profiles/WindowShowing.h"
#include "profiles/frmManage.h"
#include "profiles/frmOptions.h"
#include "profiles/frmQuickConnect.h"

#include <QWidget>

ProfileWindows::ProfileWindows(MainWindowLink& mainWindow, QWidget* owner)
    : QObject(owner), m_quickConnect([&mainWindow, owner] { return new frmQuickConnect(mainWindow, owner); }),
      m_manage([owner] { return new frmManage(owner); }),
      m_options([owner] { return new frmOptions(owner); }) {}

ProfileWindows::~ProfileWindows() {
    m_quickConnect.unload();
    m_manage.unload();
    m_options.unload();
}

void ProfileWindows::showQuickConnect(bool modal) {
    showWindow(m_quickConnect.get(), modal);
}

void ProfileWindows::showManage(bool modal) {
    showProfileManager(m_manage, modal);
}

void ProfileWindows::showOptions() {
    showWindow(m_options.get(), true);
}
