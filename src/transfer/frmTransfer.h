#pragma once

#include <QWidget>

class DirListBox;
class DriveListBox;
class FileListBox;
class Inet;
class ListOptions;
class LocalPane;
class MainWindowLink;
class PacedLabel;
class ProgressPanel;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class RemotePane;
class TransferOperations;

// The two-pane transfer window: the local pane (LocalPane), the remote pane over the window's own
// FTP connection (RemotePane), the progress panel (ProgressPanel) and the file operations between
// them (TransferOperations). The window places the controls, keeps the splitter, the list options
// and its placement, and opens and closes the connection.
class frmTransfer : public QWidget {
    Q_OBJECT
public:
    explicit frmTransfer(MainWindowLink& mainWindow, QWidget* parent = nullptr);
    ~frmTransfer() override;

    // The open sequence: the local directory, the connection with the main window's host, user,
    // password and port, the stored placement and list options. Runs once; later calls only show
    // the window.
    void Form_Load();

    void DoLoadSettings();
    void DoSaveSettings();
    void DoFIllLV();
    void CenterXferPanel();
    // The layout rules, in twips.
    void layoutControls();
    double lvLocWidthTwips() const { return m_lvLocWidth; }

    Inet& Inet1() const { return *m_inet; }
    LocalPane& localPane() const { return *m_local; }
    RemotePane& remotePane() const { return *m_remote; }
    ProgressPanel& progressPanel() const { return *picXfer; }
    TransferOperations& operations() const { return *m_operations; }

Q_SIGNALS:
    // The window closed while connected to `host`: what it changed there, and what others changed
    // meanwhile, is only known by listing again.
    void backToPhotoView(const QString& host);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void wire();
    void toggleOption(QAction* item, int option);
    void onStateChanged(int state);
    void localDoubleClicked(QTreeWidgetItem* item);
    void remoteDoubleClicked(QTreeWidgetItem* item);
    bool overSplitter(double x, double y) const;

    MainWindowLink& m_main;
    Inet* m_inet;

    QLabel* lblLoc;
    DriveListBox* dr;
    QToolButton* cmdUp0;
    QTreeWidget* lvLoc;
    QLabel* lblRemServ;
    QLineEdit* txtRemDir;
    QToolButton* cmdUp1;
    QTreeWidget* lvRem;
    QLabel* lblCustomize;
    QLabel* lblBack;
    QStatusBar* sbStatusBar;
    QLabel* sbPanel1;
    PacedLabel* m_statusText; // sbPanel1's text: a state of every file would repaint it
    ProgressPanel* picXfer;
    QFrame* pic3;
    DirListBox* Dir1;
    FileListBox* File1;

    QMenu* mnuLvLocPop;
    QMenu* mnuLVRemPop;
    QMenu* mnuCustomize;
    QAction* mnuLVLocDelete;
    QAction* mnuLVLocUpload;
    QAction* mnuLVLocRename;
    QAction* mnuLVRemDelete;
    QAction* mnuLVRemDownload;
    QAction* mnuLvRemRename;
    QAction* mnuLVRemMakeDir;
    QAction* mnuFullRowSelect;
    QAction* mnuHotTracking;
    QAction* mnuMultiselect;
    QAction* mnuHover;

    LocalPane* m_local;
    RemotePane* m_remote;
    TransferOperations* m_operations;
    ListOptions* m_locOptions;
    ListOptions* m_remOptions;

    double m_lvLocWidth = 4020;
    bool m_loaded = false;
    bool m_dragging = false;
    bool m_sizingPointer = false;
};
