// The main window's menus and toolbar, and what each item does.
#include "app/mainwindow/frmMain.h"

#include "app/help/HelpCommands.h"
#include "app/mainwindow/LocalPhotos.h"
#include "app/mainwindow/MainThumbnails.h"
#include "catalog/CatalogCommands.h"
#include "catalog/frmPhotoCheck.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Settings.h"
#include "profiles/ProfileWindows.h"
#include "remote/Inet.h"
#include "remote/RemotePath.h"
#include "transfer/frmTransfer.h"
#include "viewer/PicViewerLauncher.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Each action gets an object name so it can be found by name.
QAction* item(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}
} // namespace

// Besides the menus, this creates the profile windows, the help commands, LocalPhotos and the
// picture viewer launcher. Their members and placeLocalPhotos exist only after it runs, and
// m_thumbnails must already exist.
void frmMain::createMenus() {
    QMenuBar* bar = menuBar();

    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuNC = item(mnuFile, "mnuNC", QStringLiteral("&New Connect"));
    mnuDefault = item(mnuFile, "mnuDefault", QStringLiteral("&Default Connect"));
    mnuSecurity = item(mnuFile, "mnuSecurity", QStringLiteral("Connection &Security..."));
    mnuFile->addSeparator();
    mnuexit = item(mnuFile, "mnuexit", QStringLiteral("E&xit"));

    mnuTools = bar->addMenu(QStringLiteral("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuQuickConnect = item(mnuTools, "mnuQuickConnect", QStringLiteral("&Quick Connect / Add Profiles"));
    mnuTools->addSeparator();
    mnuCatalog = mnuTools->addMenu(QStringLiteral("&Catalog All Photos"));
    mnuCatalog->setObjectName(QStringLiteral("mnuCatalog"));
    mnuCatalogPhotos = item(mnuCatalog, "mnuCatalogPhotos", QStringLiteral("Catalog &This Server"));
    mnuPromptCatalogRun = item(mnuCatalog, "mnuPromptCatalogRun", QStringLiteral("&Prompt For Confirmation"));
    mnuShowReportDef = item(mnuCatalog, "mnuShowReportDef", QStringLiteral("&Always Show Report"));
    // The two check marks hold catalog settings; toggleCheckSetting writes Yes or No for each.
    mnuPromptCatalogRun->setCheckable(true);
    mnuShowReportDef->setCheckable(true);
    mnuSearchDatabase = item(mnuTools, "mnuSearchDatabase", QStringLiteral("&Search Database For Photo"));
    mnuEnterFTP = item(mnuTools, "mnuEnterFTP", QStringLiteral("&Enter FTP Mode"));
    mnuTools->addSeparator();
    mnuViewLocPhoto = item(mnuTools, "mnuViewLocPhoto", QStringLiteral("&View Local Photos"));
    mnuManageLocPhto = item(mnuTools, "mnuManageLocPhto", QStringLiteral("&Manage Local Photos"));
    mnuTools->addSeparator();
    mnuManageProf = item(mnuTools, "mnuManageProf", QStringLiteral("Manage Server &Profiles"));

    mnuoptions = bar->addMenu(QStringLiteral("&Options"));
    mnuoptions->setObjectName(QStringLiteral("mnuoptions"));
    mnuViewLocalPhotos = item(mnuoptions, "mnuViewLocalPhotos", QStringLiteral("&View Local Photos"));
    mnuManageLocFiles = item(mnuoptions, "mnuManageLocFiles", QStringLiteral("&Manage Local Files"));
    mnuThumbnails = item(mnuoptions, "mnuThumbnails", QStringLiteral("&Thumbnails"));
    mnuThumbnails->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuoptions->addSeparator();
    // Ctrl+0, as "fit on screen" elsewhere: no letter, so typing in the list still finds entries.
    mnuFitToWindow = item(mnuoptions, "mnuFitToWindow", QStringLiteral("&Fit to Window"));
    mnuFitToWindow->setCheckable(true);
    mnuFitToWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    mnuoptions->addSeparator();
    mnuOpt = item(mnuoptions, "mnuOpt", QStringLiteral("&Options"));

    mnuhelpd = bar->addMenu(QStringLiteral("&Help"));
    mnuhelpd->setObjectName(QStringLiteral("mnuhelpd"));
    mnuhelp = item(mnuhelpd, "mnuhelp", QStringLiteral("&Help"));
    mnuHomePage = item(mnuhelpd, "mnuHomePage", QStringLiteral("Pembrook Home&page"));
    mnuContact = item(mnuhelpd, "mnuContact", QStringLiteral("&Contact Info for help"));
    mnuhelpd->addSeparator();
    mnuAbout = item(mnuhelpd, "mnuAbout", QStringLiteral("&About Corvala"));
    // The desktop's keys; each item shows its own.
    mnuexit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuhelp->setShortcut(QKeySequence(Qt::Key_F1));

    connect(mnuDefault, &QAction::triggered, this, &frmMain::CheckForDefaultConnect);
    connect(mnuSecurity, &QAction::triggered, this, &frmMain::showConnectionSecurity);
    connect(mnuexit, &QAction::triggered, this, &frmMain::runClosingSteps);
    connect(mnuPromptCatalogRun, &QAction::triggered, this,
            [this] { toggleCheckSetting(mnuPromptCatalogRun, QStringLiteral("PromptForCatalog")); });
    connect(mnuShowReportDef, &QAction::triggered, this,
            [this] { toggleCheckSetting(mnuShowReportDef, QStringLiteral("AhowReportDef")); });
    connect(mnuEnterFTP, &QAction::triggered, this, &frmMain::EnterFtpMode);
    // For a checkable action, triggered passes the new check state, so the menu sets the state
    // outright.
    connect(mnuFitToWindow, &QAction::triggered, this, [this](bool fit) { setFitToWindow(fit); });

    // Esc cancels a fetch; enabled only while one runs, so the key is left alone otherwise.
    actCancelFetch = new QAction(QStringLiteral("Cancel Fetch"), this);
    actCancelFetch->setObjectName(QStringLiteral("actCancelFetch"));
    actCancelFetch->setShortcut(QKeySequence(Qt::Key_Escape));
    // The key works anywhere in the main window, not only in the focused widget.
    actCancelFetch->setShortcutContext(Qt::WindowShortcut);
    actCancelFetch->setEnabled(false);
    addAction(actCancelFetch);
    connect(actCancelFetch, &QAction::triggered, this, &frmMain::cancelFetch);
    // The Thumbnails item is registered with the thumbnails object through addToggle, as the
    // toolbar's thumbs button is.
    m_thumbnails->addToggle(mnuThumbnails);
    connect(mnuThumbnails, &QAction::triggered, this, [this](bool grid) { m_thumbnails->showGrid(grid); });

    m_profileWindows = new ProfileWindows(*this, this);
    // New Connect and Quick Connect open the same window with false; the toolbar's Connect button
    // passes true.
    connect(mnuNC, &QAction::triggered, this, [this] { m_profileWindows->showQuickConnect(false); });
    connect(mnuQuickConnect, &QAction::triggered, this,
            [this] { m_profileWindows->showQuickConnect(false); });
    connect(mnuManageProf, &QAction::triggered, this, [this] { m_profileWindows->showManage(false); });
    connect(mnuOpt, &QAction::triggered, this, [this] { m_profileWindows->showOptions(); });

    auto* help = new HelpCommands(this);
    help->setObjectName(QStringLiteral("helpCommands"));
    connect(mnuhelp, &QAction::triggered, help, &HelpCommands::showHelp);
    connect(mnuHomePage, &QAction::triggered, help, &HelpCommands::StartBrowser);
    connect(mnuContact, &QAction::triggered, help, &HelpCommands::showContactInfo);
    connect(mnuAbout, &QAction::triggered, help, &HelpCommands::showAbout);

    m_localPhotos = new LocalPhotos(*this);
    // The layout pass and moves dock the local photos window through this callback.
    placeLocalPhotos = [this] { m_localPhotos->place(); };
    connect(mnuViewLocalPhotos, &QAction::triggered, m_localPhotos, &LocalPhotos::view);
    connect(mnuViewLocPhoto, &QAction::triggered, m_localPhotos, &LocalPhotos::view);

    // The local image viewer shows the main window again when it unloads, except during the exit.
    auto* picViewer = new PicViewerLauncher(this, [this] {
        // m_closing keeps the viewer's unload from showing the main window again during the exit.
        if (!m_closing)
            show();
    });
    for (QAction* manage : {mnuManageLocFiles, mnuManageLocPhto})
        connect(manage, &QAction::triggered, picViewer, [picViewer] { picViewer->show(); });

    connect(mnuSearchDatabase, &QAction::triggered, this, [] { showPhotoCheck(); });
    connect(mnuCatalogPhotos, &QAction::triggered, this,
            [this] { CatalogCommands::mnuCatalogPhotosClick(*m_inet, this, mnuShowReportDef); });
}

void frmMain::createToolbar() {
    struct Button {
        const char* key;
        const char* tip;
    };
    // A null key is a separator; the named separator keeps the key it was given.
    const Button buttons[] = {
        {"camera", "Connect to default server"},
        {"Connect", "Quick Connect / View Profiles"},
        {nullptr, nullptr},
        {"del", "Delete selected file"},
        {"Up", "Up one dir"},
        {"disc", "Disconnect from server"},
        {nullptr, nullptr},
        {"sdf", nullptr},
        {"comp", "Enter FTP mode"},
        {"cat", "Catalog all pictures for current server"},
        {nullptr, nullptr},
        {"binoc", "Check database for picture"},
        {"down", "View Local Photos"},
        {"manage", "Manage Local Photos"},
        {nullptr, nullptr},
        {"fit", "Fit to window"},
        {"thumbs", "Show the directory as thumbnails"},
    };
    for (const Button& b : buttons) {
        if (!b.key || !b.tip) {
            QAction* separator = tbToolBar->addSeparator();
            if (b.key)
                separator->setObjectName(QLatin1String(b.key));
            continue;
        }
        const QString key = QLatin1String(b.key);
        // The icon comes from ImageList1, whose keys ignore case.
        QAction* action = new QAction(ImageList1.icon(key), QString(), this);
        action->setObjectName(key);
        action->setToolTip(QLatin1String(b.tip));
        action->setData(key);
        if (key == QLatin1String("Connect"))
            action->setText(QStringLiteral("Connect"));
        if (key == QLatin1String("fit"))
            action->setCheckable(true);
        if (key == QLatin1String("thumbs"))
            m_thumbnails->addToggle(action);
        tbToolBar->addAction(action);
        // The tool button widget exists only once the action is on the toolbar, so its style is
        // set after addAction.
        if (key == QLatin1String("Connect")) {
            if (auto* button = qobject_cast<QToolButton*>(tbToolBar->widgetForAction(action)))
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        // The key is captured by value, so each button sends its own key.
        connect(action, &QAction::triggered, this, [this, key] { tbToolBarButtonClick(key); });
    }
}

QAction* frmMain::toolbarButton(const QString& key) const {
    // Names are compared without case. Named separators match too, and an unknown key gives null.
    for (QAction* action : tbToolBar->actions()) {
        if (action->objectName().compare(key, Qt::CaseInsensitive) == 0)
            return action;
    }
    return nullptr;
}

void frmMain::tbToolBarButtonClick(const QString& key) {
    // The table's keys are lower-cased before comparison, so "Connect" and "Up" match here.
    const QString k = key.toLower();
    if (k == QLatin1String("camera")) {
        CheckForDefaultConnect();
    } else if (k == QLatin1String("connect")) {
        lblServer->clear();
        LV->clear();
        // The connect in progress ends here; its later steps never touch the window.
        m_inet->operations().cancel();
        m_inet->Cancel();
        m_profileWindows->showQuickConnect(true);
    } else if (k == QLatin1String("del")) {
        DoDeleteFile();
    } else if (k == QLatin1String("up")) {
        DoChangeDirUP();
    } else if (k == QLatin1String("disc")) {
        disconnectFromServer();
    } else if (k == QLatin1String("comp")) {
        EnterFtpMode();
    } else if (k == QLatin1String("cat")) {
        CatalogCommands::catalogButtonClick(*m_inet, this, mnuPromptCatalogRun, mnuShowReportDef);
    } else if (k == QLatin1String("binoc")) {
        showPhotoCheck();
    } else if (k == QLatin1String("down")) {
        m_localPhotos->toggle();
    } else if (k == QLatin1String("fit")) {
        // The toolbar has no state of its own here; it flips m_fitToWindow, while the menu passes
        // its check state.
        setFitToWindow(!m_fitToWindow);
    } else if (k == QLatin1String("thumbs")) {
        m_thumbnails->showGrid(!m_thumbnails->gridShown());
    } else if (k == QLatin1String("manage")) {
        // The launcher is the one createMenus made as a child. Before that, the button does
        // nothing. Here the main window hides while the viewer shows.
        if (auto* picViewer = findChild<PicViewerLauncher*>())
            picViewer->show([this] { hide(); });
    }
}

void frmMain::toggleCheckSetting(QAction* item, const QString& key) {
    // The action has already flipped its mark: the stored value follows the new mark.
    Settings::write(Settings::ProgramSettings, key,
                    item->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No"));
}

void frmMain::EnterFtpMode() {
    guarded(QStringLiteral("frmMain"), QStringLiteral("mnuEnterFTP_Click"), [this] {
        // With no remote host set, the transfer window is not opened.
        if (m_inet->RemoteHost().isEmpty()) {
            msgBox(QStringLiteral("Connect to remote host, then enter FTP mode."), MsgButtons::Ok,
                   MsgIcon::Information, QStringLiteral("Corvala"));
            return;
        }
        m_transferWindow.get()->Form_Load();
    });
}

QString frmMain::shownRemoteDirectory() const {
    const QString session = m_inet->currentDirectory();
    // An empty session directory is taken as "/", and the box's text is resolved against it.
    return RemotePath::resolve(session.isEmpty() ? QStringLiteral("/") : session, txtDir->text());
}

frmTransfer* frmMain::makeTransferWindow() {
    auto* window = new frmTransfer(*this);
    // Back from the transfer window, the list is read again: the window's uploads, renames and
    // deletes, and whatever else changed on the server meanwhile. The listing runs once the window
    // has closed.
    connect(window, &frmTransfer::backToPhotoView, this, [this](const QString& host) {
        // Only a return to the host still connected triggers a refresh. The single shot defers it
        // until the window has closed and control is back in the event loop.
        if (!host.isEmpty() && host == m_inet->RemoteHost())
            QTimer::singleShot(0, this, &frmMain::refreshList);
    });
    return window;
}
