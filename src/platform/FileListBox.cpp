/*
 * Lists the files of one directory that match a FilePattern, read through LocalDirectory, and
 * follows that directory with a DirectoryWatch. fill rebuilds the items with m_filling set and
 * leaves nothing selected, so rebuilding sends no Click. setListIndex and the user's selection
 * send Click instead. setPath and Refresh check the directory before they change anything, so a
 * failure leaves the list as it was.
 */
#include "platform/FileListBox.h"

#include "platform/AppError.h"
#include "platform/DirectoryWatch.h"
#include "platform/LocalDirectory.h"
#include "platform/LocalPath.h"

#include <QDir>

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent), m_watch(new DirectoryWatch(this)) {
    connect(m_watch, &DirectoryWatch::changed, this, &FileListBox::ChangedOnDisk);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // Row -1, meaning nothing selected, is not a click.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling && row >= 0)
            Q_EMIT Click();
    });
    // The starting directory is not checked; one that cannot be read lists nothing.
    m_path = LocalPath::normalised(QDir::currentPath());
    fill();
    m_watch->setDirectory(m_path);
}

void FileListBox::setPath(const QString& path) {
    const QString normalised = LocalPath::normalised(path);
    LocalDirectory::requireReady(normalised);
    // The list is read again and the watch set even when the path is the same; only the signal
    // depends on the change.
    const bool changed = normalised != m_path;
    m_path = normalised;
    fill();
    m_watch->setDirectory(m_path);
    if (changed)
        Q_EMIT PathChange();
}

void FileListBox::setPattern(const QString& pattern) {
    const bool changed = pattern != m_pattern.text();
    // The pattern is rebuilt and the list refilled even when the text is the same.
    m_pattern = FilePattern(pattern);
    fill();
    if (changed)
        Q_EMIT PatternChange();
}

QString FileListBox::List(int index) const {
    if (index < 0 || index >= count())
        throw AppError(9);
    return item(index)->text();
}

void FileListBox::setListIndex(int index) {
    // -1 clears the selection without a Click.
    if (index < -1 || index >= count())
        throw AppError(9);
    // m_filling holds back the row signal, so this call sends only the one Click below.
    m_filling = true;
    setCurrentRow(index);
    m_filling = false;
    if (index >= 0)
        Q_EMIT Click();
}

QString FileListBox::FileName() const {
    const QListWidgetItem* selected = currentItem();
    return selected ? selected->text() : QString();
}

void FileListBox::Refresh() {
    LocalDirectory::requireReady(m_path);
    const QString selected = FileName();
    fill();
    // Matched with case, since names equal but for case can both be listed.
    const QList<QListWidgetItem*> same = findItems(selected, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!selected.isEmpty() && !same.isEmpty()) {
        m_filling = true;
        setCurrentItem(same.first());
        m_filling = false;
    }
}

void FileListBox::fill() {
    m_filling = true;
    clear();
    addItems(LocalDirectory::files(m_path, m_pattern));
    // fill always ends with no row selected; Refresh selects the kept name again afterwards.
    setCurrentRow(-1);
    m_filling = false;
}
