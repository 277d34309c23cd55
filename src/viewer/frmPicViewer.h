#pragma once

#include "viewer/ViewerState.h"

#include <QWidget>
#include <array>

class AppError;
class DirListBox;
class DriveListBox;
class FileListBox;
class ImageViewport;
class ImageZoom;
class ImagesPanel;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class OperationSlot;
class SearchPanel;
class SubdirSearch;
class ViewerFileOperations;
class ViewerMenus;

// "Local Image Viewer": local drives, directories and image files, the chosen image in a viewport,
// and the directory's images as thumbnails in lots (or the results of a search through all
// sub-directories). Every opening starts in the same state; nothing is kept in the settings.
class frmPicViewer : public QWidget {
    Q_OBJECT
public:
    explicit frmPicViewer(QWidget* parent = nullptr);
    ~frmPicViewer() override;

    ViewerState state;

    QWidget* Shape1 = nullptr;
    QComboBox* cboPattern = nullptr;
    DriveListBox* drvList = nullptr;
    DirListBox* DirList = nullptr;
    FileListBox* FilList = nullptr;
    QLabel* lblFilesCount = nullptr;
    QLabel* lblFilListHelp = nullptr;
    QLabel* lblPicViewHelp = nullptr;
    QWidget* Shape2 = nullptr;
    std::array<QRadioButton*, 2> optMode{};
    QLabel* lblSearchInProgress = nullptr;
    QWidget* picAuto = nullptr;
    QWidget* picTemp = nullptr;
    QPushButton* cmdExit2 = nullptr;

    ImageViewport* viewport = nullptr;
    ImagesPanel* images = nullptr;
    ImageZoom* zoom = nullptr;
    SearchPanel* search = nullptr;
    SubdirSearch* subdirSearch = nullptr;
    // The viewer's own operations (the sub-directory search): one at a time, stopped on close.
    OperationSlot* operations = nullptr;
    ViewerFileOperations* fileOperations = nullptr;
    ViewerMenus* menus = nullptr;

    // Empties the viewport.
    void ClearViewDisp();
    // The report of the procedures that have no report of their own: mMsg, then the error's
    // number and description.
    void ErrMsgProc(const QString& mMsg, const AppError& error);
    // Builds the images panel for the shown directory and view pattern (not while a search runs).
    void BuildImagesList();
    // "Files in dir: " and the file list's count.
    void updateFilesCount();
    // Reads the shown directory again (F5, and its changes on disk): both lists, the images panel
    // and the count; a directory that went away is left alone.
    void refreshLists();

    // Event handlers.
    void drvListChange();
    void DirListChange();
    void DirListLostFocus();
    void FilListClick();
    void cboPatternClick();
    void optModeClick(int index);
    void cmdAutoImagesOnClick();
    void cmdAutoImagesOffClick();
    void cmdListImagesClick();
    void picListXMouseDown(QPoint position, Qt::MouseButton button);

    bool searchRunning() const;
    bool searchMode() const;

Q_SIGNALS:
    // The window is being unloaded.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void formLoad();
    void showDirectoryLabels();

    bool m_unloaded = false;
};
