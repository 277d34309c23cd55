#pragma once

#include <QObject>
#include <QStringList>

class DirListBox;
class DriveListBox;
class FileListBox;
class QTreeWidget;
class QTreeWidgetItem;

// The local side of the transfer window and of the local photos window: the list `lvLoc` shows the
// sub-directories and then the files of the directory that the drive, directory and file lists
// (`dr`, `Dir1`, `File1`) point at, with size, date (transfer window only) and type. The window owns
// and places the widgets; the pane fills the list, keeps the three lists in step and follows the
// directory's changes on disk.
class LocalPane : public QObject {
    Q_OBJECT
public:
    enum class Columns { NameSizeDateType, NameSizeType };
    // Small images of the entries: 1 a file, 2 a directory.
    enum EntryImage { FileImage = 1, DirectoryImage = 2 };

    LocalPane(QTreeWidget* lvLoc, DriveListBox* dr, DirListBox* dir1, FileListBox* file1, Columns columns,
              QObject* parent = nullptr);

    // The start of a window: the drive list on the volume of the working directory (the first drive's
    // stand-in, whatever volume that is), which opens the working directory, then DoFIllLV.
    void start();

    // Reads both lists again, fills the list and sets the window caption to "Local path = " and the
    // path. An error other than a file that vanished meanwhile (which is left out) ends the fill
    // with a message: its description followed by " in DoFIllLV".
    void DoFIllLV();

    // Fills the list with these directory and file names of the open directory, in this order; a
    // file whose facts cannot be read because it is gone is left out. Raises other errors.
    void fill(const QStringList& directories, const QStringList& files);

    // The small image of an entry: DirectoryImage for a directory, else FileImage.
    static int entryImage(const QTreeWidgetItem* item);
    // The open directory.
    QString directory() const;
    // The full path of an entry of the open directory.
    QString entryPath(const QTreeWidgetItem* item) const;

    // Opens a directory entry and fills the list again. Raises 68 when the directory is gone.
    void enterDirectory(const QTreeWidgetItem* item);
    // Opens the directory above the open one (the root stays the root) and fills the list again.
    void goUp();

private:
    // Reads both lists again and fills the list; raises.
    void refill();
    // The open directory changed on disk: the list follows, keeping the user's selection; a
    // directory that went away is left to the next move.
    void followDisk();
    void driveChanged();
    void directoryChanged();
    QString moduleName() const;

    QTreeWidget* m_list;
    DriveListBox* m_drives;
    DirListBox* m_dirs;
    FileListBox* m_files;
    Columns m_columns;
};
