#pragma once

#include "app/mainwindow/ImageList.h"
#include "app/mainwindow/MainLayout.h"
#include "app/mainwindow/PhotoLabel.h"
#include "platform/FormHolder.h"
#include "remote/MainWindowLink.h"
#include "viewer/CImageInfo.h"

#include <QMainWindow>
#include <functional>

class ConnectionIndicator;
class DropQueueButton;
class FittedPhoto;
class SecurityIndicator;
class TransferQueue;
class frmTransfer;
class FormArea;
class Inet;
class InetOperation;
class LocalPhotos;
class MainThumbnails;
class ProfileWindows;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTextBrowser;
class QTextEdit;
class QToolBar;
class QTreeWidget;

// The program's home window: the remote list, the viewing area, the menus and toolbar that open
// every other window, and the connection indicator. Closing it (File, Exit) ends the program.
class frmMain : public QMainWindow, public MainWindowLink {
    Q_OBJECT
public:
    enum class Indicator { NotConnected, Connecting, Connected, Disconnecting };

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // MainWindowLink
    void DoHeaderGrab(QString& remHost, QString& logId, QString& pass, QString& initDir,
                      QString& useDefault) override;
    Inet& Inet1() override { return *m_inet; }
    void showLocalPhoto(const QString& path) override;

    // The layout pass (also run on every resize).
    void runLayoutPass();
    // Enables each scroll bar of the photo view when the photo is at least as large as the viewport
    // (never while it is fitted to the window).
    void CheckScrNeedAbility();
    // Fit to window: the photo view shows photos whole, scaled down to the viewport; remembered in
    // the settings, off at first.
    bool fitsToWindow() const { return m_fitToWindow; }
    void setFitToWindow(bool fit);
    // Cancels the fetch of a double-clicked file, if one runs.
    void cancelFetch();
    // File, Exit: saves the geometry, stops the FTP control, unloads every window.
    void runClosingSteps();
    void setIndicator(Indicator look);

    // Geometry in twips, as stored and as the layout pass computed it.
    double lvWidthTwips() const { return m_lvWidth; }
    void setLvWidthTwips(double width);
    const MainLayout& lastLayout() const { return m_layout; }
    double windowWidthTwips() const;
    double windowHeightTwips() const;

    // Called after every layout pass and every move (the local photos window docks itself).
    std::function<void()> placeLocalPhotos;

    // Remote browsing.
    void DoLV(QString& text);
    void DoChangeDirUP();
    // Lists the shown remote directory again (F5, and the return from the transfer window after it
    // changed that directory); nothing while no server was connected.
    void refreshList();
    // Copies the shown photo to the clipboard: the photo itself, upright at its own size, also while
    // it is shown fitted.
    void copyPhoto();
    void DoDeleteFile();
    void DoShowBrowser();
    // A double-click on a list entry: a directory is entered, a photo or text file is shown.
    void openEntry(const QString& entry);
    // Uploads local files into the current remote directory, then lists it again. Dropped while
    // another drop's files are sent, they wait their turn in `sbPanelQueue`.
    void uploadDroppedFiles(const QStringList& localPaths);

    // The image header reader of the shown photo.
    CImageInfo nfo;

    // Controls, named as the program's documentation names them.
    QToolBar* tbToolBar = nullptr;
    QLabel* Label22 = nullptr;
    QLineEdit* txtDir = nullptr;
    QTreeWidget* LV = nullptr;
    QWidget* pic1 = nullptr;
    PhotoLabel* pic = nullptr;
    QScrollBar* scrb = nullptr;
    QScrollBar* scrbV = nullptr;
    QPushButton* cmdFiller = nullptr;
    QTextEdit* rtf = nullptr;
    QTextBrowser* wb = nullptr;
    QPushButton* cmdChangeView = nullptr;
    ConnectionIndicator* shp = nullptr;
    SecurityIndicator* imgLock = nullptr; // whether the session is encrypted
    QLabel* lblStat = nullptr;
    QLabel* lblServer = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QLabel* sbPanel1 = nullptr;
    QLabel* sbPanelFetch = nullptr;          // a fetch's bytes so far and the file's size
    DropQueueButton* sbPanelQueue = nullptr; // the drops waiting for the one being sent
    QWidget* pic3 = nullptr;
    QLabel* Label1 = nullptr;
    ImageList ImageList1;
    ImageList ImageList3;

    // Menu items.
    QMenu* mnuFile = nullptr;
    QAction* mnuNC = nullptr;
    QAction* mnuDefault = nullptr;
    QAction* mnuSecurity = nullptr; // the padlock's details, from the keyboard
    QAction* mnuexit = nullptr;
    QMenu* mnuTools = nullptr;
    QAction* mnuQuickConnect = nullptr;
    QMenu* mnuCatalog = nullptr;
    QAction* mnuCatalogPhotos = nullptr;
    QAction* mnuPromptCatalogRun = nullptr;
    QAction* mnuShowReportDef = nullptr;
    QAction* mnuSearchDatabase = nullptr;
    QAction* mnuEnterFTP = nullptr;
    QAction* mnuViewLocPhoto = nullptr;
    QAction* mnuManageLocPhto = nullptr;
    QAction* mnuManageProf = nullptr;
    QMenu* mnuoptions = nullptr;
    QAction* mnuViewLocalPhotos = nullptr;
    QAction* mnuManageLocFiles = nullptr;
    QAction* mnuFitToWindow = nullptr;
    QAction* mnuThumbnails = nullptr; // the remote directory as a grid of thumbnails
    QAction* mnuOpt = nullptr;
    QAction* actCancelFetch = nullptr; // Esc
    QMenu* mnuhelpd = nullptr;
    QAction* mnuhelp = nullptr;
    QAction* mnuHomePage = nullptr;
    QAction* mnuContact = nullptr;
    QAction* mnuAbout = nullptr;

    // The local photos window docked at the right.
    LocalPhotos* localPhotos() const { return m_localPhotos; }
    // The thumbnail grid in the list's place, and its fill.
    MainThumbnails* thumbnails() const { return m_thumbnails; }

    // A toolbar button by its key (ignoring case), or null.
    QAction* toolbarButton(const QString& key) const;

public Q_SLOTS:
    void tbToolBarButtonClick(const QString& key);
    void EnterFtpMode();
    void CheckForDefaultConnect();
    // The session's security, its certificate or host key and how it was trusted, with a button to
    // forget that trust (the padlock's click).
    void showConnectionSecurity();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FormArea;
    void createControls();
    void createMenus();
    // The padlock as the control's session is now.
    void showSecurity();
    void createToolbar();
    void connectControls();
    void formLoad();
    void applyLayout();
    void toggleCheckSetting(QAction* item, const QString& key);
    void updatePointerOverViews();
    void disconnectFromServer();
    void onStateChanged(int state);
    // The absolute remote directory the list shows.
    QString shownRemoteDirectory() const;
    // Lists the path and fills the list from the listing.
    void listDirectory(InetOperation& operation, const QString& path);
    void enterDirectory(InetOperation& operation, const QString& entry);
    void showRemoteFile(InetOperation& operation, const QString& entry);
    // The closing steps proper, once no operation is left on the stack.
    void closeWhenIdle();
    // Shows a photo file; a file that is no picture raises "Invalid picture" (naming `entry` when
    // given) and leaves the view as it was.
    void showPhoto(const QString& path, const QString& entry);
    void setPhotoPicture(const QImage& image);
    void setPhotoScrollRanges();
    // Shows the photo view in place of the text: the photo, Auto Enlarge, and the scroll bars unless
    // the photo is fitted (a fitted photo has nothing to scroll).
    void showPhotoView();
    // Fits the shown photo to the viewport's new size.
    void refitPhoto();
    // GETs a double-clicked file, showing its bytes in the status bar; a double-click on another
    // entry or Esc cancels it.
    void fetchFile(InetOperation& operation, const QString& remote, const QString& local,
                   const QString& entry);
    void showFetchProgress(qint64 done, qint64 total);
    void cmdChangeViewClick();
    void cmdFillerClick();
    bool handleListDrop(QEvent* event);
    // One drop's files, then the listing; false when an error or a cancel ended it.
    bool sendDroppedFiles(const QStringList& localPaths);

    // The splitter between the list and the viewing area (mouse events of the form itself).
    void formMouseMove(double x, double y);
    void formMouseDown(double x, double y);
    void formMouseUp(double x, double y);
    bool pointerIsSizing() const;

    Inet* m_inet = nullptr;
    ProfileWindows* m_profileWindows = nullptr; // Quick Connect, Manage Profiles, Options
    LocalPhotos* m_localPhotos = nullptr;
    MainThumbnails* m_thumbnails = nullptr;
    frmTransfer* makeTransferWindow();
    FormHolder<frmTransfer> m_transferWindow{[this] { return makeTransferWindow(); }};
    FormArea* m_area = nullptr;
    MainLayout m_layout;
    double m_lvWidth = 0;
    bool mSplitDragging = false;
    bool m_closing = false;

    // The shown photo: its file and its own upright size.
    QString m_photoPath;
    QSize m_photoSize;
    bool m_fitToWindow = false;
    FittedPhoto* m_fitted = nullptr;

    // Drops made while a drop's files are sent; that drop's frame sends them in turn.
    TransferQueue* m_dropQueue = nullptr;
    bool m_dropping = false;

    // The fetch of a double-clicked file while it runs.
    QString m_fetchEntry;
    quint64 m_fetchId = 0;
    quint64 m_lastFetchId = 0;
};
