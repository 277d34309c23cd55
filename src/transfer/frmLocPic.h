#pragma once

#include <QWidget>

class DirListBox;
class DriveListBox;
class FileListBox;
class LocalPane;
class MainWindowLink;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The local photos window: a narrow window docked to the right edge of the main window that lists a
// local directory; a double click on a photo shows it in the main window's photo view.
class frmLocPic : public QWidget {
    Q_OBJECT
public:
    // `mainWindow` is the window this one docks to; `link` shows the photos there.
    frmLocPic(QWidget* mainWindow, MainWindowLink& link);
    ~frmLocPic() override;

    // Places this window against the main window's right edge, top-aligned and as high as it.
    void DoFormPLacement();
    // A double click on an entry: a directory is opened, a .jpg, .bmp or .gif file (any letter case)
    // is shown in the main window; anything else does nothing.
    void lvLocDblClick(QTreeWidgetItem* item);

    QLabel* lblLoc = nullptr;
    DriveListBox* dr = nullptr;
    QToolButton* cmdUp = nullptr;
    DirListBox* Dir1 = nullptr;
    FileListBox* File1 = nullptr;
    QTreeWidget* lvLoc = nullptr;
    LocalPane* pane = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_main;
    MainWindowLink& m_link;
};
