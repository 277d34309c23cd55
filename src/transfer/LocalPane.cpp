/*
 * Fills a list view with the open directory's sub-directories and then its files, and keeps it in
 * step with the drive, directory and file list widgets. A drive change moves the directory list; a
 * directory change moves the file list and refills; a change on disk refills while keeping the
 * selection by name. Every fill goes through refill, which refreshes both lists before fill builds
 * the rows. DoFIllLV turns refill's errors into a message, while followDisk drops them. Each row
 * stores an EntryImage in column 0 so entryImage can tell directories from files.
 */
#include "transfer/LocalPane.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/DirListBox.h"
#include "platform/DriveListBox.h"
#include "platform/ErrorReport.h"
#include "platform/FileListBox.h"
#include "platform/FixedFormats.h"
#include "platform/LocalPath.h"
#include "transfer/LocalFileFacts.h"

#include <QDir>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>

namespace {
constexpr int ImageRole = Qt::UserRole;
} // namespace

LocalPane::LocalPane(QTreeWidget* lvLoc, DriveListBox* dr, DirListBox* dir1, FileListBox* file1,
                     Columns columns, QObject* parent)
    : QObject(parent), m_list(lvLoc), m_drives(dr), m_dirs(dir1), m_files(file1), m_columns(columns) {
    QStringList headers{QStringLiteral("Name"), QStringLiteral("Size")};
    // Type is always the last column, with four columns when the date is shown and three without,
    // which is why fill finds it at columnCount() - 1.
    if (columns == Columns::NameSizeDateType)
        headers << QStringLiteral("Date");
    headers << QStringLiteral("Type");
    m_list->setColumnCount(int(headers.size()));
    m_list->setHeaderLabels(headers);
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    m_list->setUniformRowHeights(true);
    m_list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    connect(m_drives, &DriveListBox::Change, this, &LocalPane::driveChanged);
    connect(m_dirs, &DirListBox::Change, this, &LocalPane::directoryChanged);
    connect(m_files, &FileListBox::ChangedOnDisk, this, &LocalPane::followDisk);
}

void LocalPane::start() {
    m_drives->setDrive(QDir::currentPath());
    guarded(moduleName(), QStringLiteral("Form_Load"), [this] {
        m_dirs->setPath(m_drives->currentDirectory());
        m_files->setPath(m_dirs->Path());
    });
    DoFIllLV();
}

void LocalPane::DoFIllLV() {
    try {
        // The caption changes only after a fill that succeeded; on an error it keeps the previous
        // path.
        refill();
        m_list->window()->setWindowTitle(QStringLiteral("Local path = ") + m_dirs->Path());
    } catch (const AppError& error) {
        msgBox(error.description() + QStringLiteral(" in DoFIllLV"));
    }
}

void LocalPane::refill() {
    m_files->Refresh();
    m_dirs->Refresh();
    QStringList directories;
    for (int i = 0; i < m_dirs->ListCount(); ++i)
        directories << LocalPath::name(m_dirs->List(i));
    QStringList files;
    for (int i = 0; i < m_files->ListCount(); ++i)
        files << m_files->List(i);
    fill(directories, files);
}

void LocalPane::followDisk() {
    // What the user had picked stays picked where it is still there.
    QSet<QString> selected;
    // Names are taken before refill, because refill clears the list and deletes these items.
    for (const QTreeWidgetItem* item : m_list->selectedItems())
        selected.insert(item->text(0));
    const QString current = m_list->currentItem() ? m_list->currentItem()->text(0) : QString();
    try {
        refill();
    } catch (const AppError&) {
        // The directory went away: the user sees so on the next move; nothing pops up meanwhile.
        return;
    }
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->text(0) == current)
            m_list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        // Every row is set explicitly: a name still present is selected again, a new name starts
        // unselected, and a vanished one simply drops out. A directory and a file with the same
        // name would both match.
        item->setSelected(selected.contains(item->text(0)));
    }
}

void LocalPane::fill(const QStringList& directories, const QStringList& files) {
    m_list->clear();
    const QIcon directoryIcon = m_list->style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = m_list->style()->standardIcon(QStyle::SP_FileIcon);
    const int typeColumn = m_list->columnCount() - 1;
    QList<QTreeWidgetItem*> items;
    for (const QString& name : directories) {
        auto* item = new QTreeWidgetItem(QStringList{name});
        item->setIcon(0, directoryIcon);
        item->setData(0, ImageRole, DirectoryImage);
        items.append(item);
    }
    for (const QString& name : files) {
        LocalFileFacts facts;
        try {
            facts = LocalFileFacts::read(LocalPath::join(m_files->Path(), name));
        } catch (const AppError& error) {
            if (error.number() == ErrorNumber::FileNotFound)
                continue;
            // The rows built so far are not yet owned by the list, so they are deleted before the
            // error goes on, and the list stays empty.
            qDeleteAll(items);
            throw;
        }
        auto* item = new QTreeWidgetItem(QStringList{name, FixedFormats::kilobytes(facts.size)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (m_columns == Columns::NameSizeDateType)
            item->setText(2, FixedFormats::shortDate(facts.created.date()));
        item->setText(typeColumn, facts.type);
        item->setIcon(0, fileIcon);
        item->setData(0, ImageRole, FileImage);
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    // Each column as wide as its widest text, so that no name, size, date or type is cut; the list
    // scrolls across when they need more than the pane.
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
}

int LocalPane::entryImage(const QTreeWidgetItem* item) {
    // A null item, or a row without stored image data (which reads as 0), counts as a file.
    return item && item->data(0, ImageRole).toInt() == DirectoryImage ? DirectoryImage : FileImage;
}

QString LocalPane::entryPath(const QTreeWidgetItem* item) const {
    return LocalPath::join(m_dirs->Path(), item->text(0));
}

void LocalPane::enterDirectory(const QTreeWidgetItem* item) {
    // The file list follows the directory list's Path rather than the entry path, so both name the
    // same directory; errors from setPath are not caught here.
    m_dirs->setPath(entryPath(item));
    m_files->setPath(m_dirs->Path());
    DoFIllLV();
}

void LocalPane::goUp() {
    m_dirs->setPath(LocalPath::parent(m_dirs->Path()));
    m_files->setPath(m_dirs->Path());
    DoFIllLV();
}

// A drive without a medium, or one that went away, sends the lists back to the root volume.
void LocalPane::driveChanged() {
    try {
        m_dirs->setPath(m_drives->currentDirectory());
    } catch (const AppError& error) {
        if (error.number() == ErrorNumber::DeviceUnavailable) {
            msgBox(QStringLiteral("Drive not ready"), MsgButtons::Ok, MsgIcon::Critical);
            m_drives->setDrive(QStringLiteral("/"));
        } else {
            msgBox(error.description() + QStringLiteral(" in drchange"));
        }
    }
}

void LocalPane::directoryChanged() {
    guarded(moduleName(), QStringLiteral("Dir1_Change"), [this] {
        m_files->setPath(m_dirs->Path());
        DoFIllLV();
    });
}

QString LocalPane::moduleName() const {
    // The window's object name labels the errors passed to guarded.
    return m_list->window()->objectName();
}

QString LocalPane::directory() const {
    return m_dirs->Path();
}
