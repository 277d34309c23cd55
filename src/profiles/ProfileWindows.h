#pragma once

#include "platform/FormHolder.h"

#include <QObject>

class MainWindowLink;
class QWidget;
class frmManage;
class frmOptions;
class frmQuickConnect;

// The connection-profile windows the main window opens: each is created on first use and released
// when it unloads, so that the next opening starts from a fresh load.
class ProfileWindows : public QObject {
    Q_OBJECT
public:
    ProfileWindows(MainWindowLink& mainWindow, QWidget* owner);
    ~ProfileWindows() override;

    // Quick Connect; modal returns when the window is hidden or unloaded.
    void showQuickConnect(bool modal);
    // The profile manager; without profiles.mdb only a message.
    void showManage(bool modal);
    // The Options dialog, modal.
    void showOptions();

    FormHolder<frmQuickConnect>& quickConnect() { return m_quickConnect; }
    FormHolder<frmManage>& manage() { return m_manage; }
    FormHolder<frmOptions>& options() { return m_options; }

private:
    FormHolder<frmQuickConnect> m_quickConnect;
    FormHolder<frmManage> m_manage;
    FormHolder<frmOptions> m_options;
};
