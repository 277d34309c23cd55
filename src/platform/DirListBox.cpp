/*
 * A directory list box drawn as a tree: the chain of directories from the root down to the current
 * path, each nested in the one above, with the current directory's subdirectories under it. List,
 * ListIndex and itemAt share one index scheme: 0 and up are subdirectories, -1 is the current
 * directory, -2 its parent, and so on up to the root. setPath and Refresh check that the directory
 * is ready before refilling.
 */
#include "platform/DirListBox.h"

#include "platform/AppError.h"
#include "platform/ErrorReport.h"
#include "platform/LocalDirectory.h"
#include "platform/LocalPath.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>

DirListBox::DirListBox(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(12);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { openHighlighted(); });
    // Starts at the working directory, without the readiness check that setPath makes.
    m_path = LocalPath::normalised(QDir::currentPath());
    fill();
}

void DirListBox::setPath(const QString& path) {
    const QString normalised = LocalPath::normalised(path);
    LocalDirectory::requireReady(normalised);
    const bool changed = normalised != m_path;
    m_path = normalised;
    fill();
    // The list is refilled even for the same path, but Change fires only when the path differs.
    if (changed)
        Q_EMIT Change();
}

QString DirListBox::List(int index) const {
    if (index >= 0 && index < ListCount())
        return LocalPath::join(m_path, m_subDirectories.at(index));
    // E.g. with the path /usr/share the chain is "/", "/usr", "/usr/share", so -1 gives /usr/share
    // and -3 gives "/".
    if (index < 0 && -index <= m_chain.size())
        return m_chain.at(m_chain.size() + index);
    // Error 9 is the subscript-out-of-range error.
    throw AppError(9);
}

int DirListBox::ListIndex() const {
    const QTreeWidgetItem* item = currentItem();
    if (!item || item == m_openItem)
        return -1;
    if (item->parent() == m_openItem)
        return m_openItem->indexOfChild(const_cast<QTreeWidgetItem*>(item));
    // Counts the steps up from the open item: its parent gives -2, that one's parent -3.
    int index = -1;
    for (const QTreeWidgetItem* up = m_openItem; up && up != item; up = up->parent())
        --index;
    return index;
}

void DirListBox::setListIndex(int index) {
    QTreeWidgetItem* item = itemAt(index);
    if (!item)
        throw AppError(9);
    setCurrentItem(item);
}

void DirListBox::Refresh() {
    LocalDirectory::requireReady(m_path);
    fill();
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openHighlighted();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void DirListBox::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    Q_EMIT LostFocus();
}

void DirListBox::fill() {
    m_subDirectories = LocalDirectory::subDirectories(m_path);
    m_chain.clear();
    // Walks up by parent to the root "/", prepending each step, so the chain runs from "/" down to
    // m_path.
    for (QString up = m_path;; up = LocalPath::parent(up)) {
        m_chain.prepend(up);
        if (up == QLatin1String("/"))
            break;
    }

    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem* parentItem = nullptr;
    for (const QString& path : std::as_const(m_chain)) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
        item->setText(0, LocalPath::name(path));
        item->setIcon(0, openIcon);
        parentItem = item;
    }
    m_openItem = parentItem;
    for (const QString& name : std::as_const(m_subDirectories)) {
        auto* item = new QTreeWidgetItem(m_openItem);
        item->setText(0, name);
        item->setIcon(0, closedIcon);
    }
    expandAll();
    setCurrentItem(m_openItem);
}

void DirListBox::openHighlighted() {
    const QString module = window()->objectName();
    guarded(module, objectName() + QStringLiteral("_DblClick"), [this] { setPath(List(ListIndex())); });
}

QTreeWidgetItem* DirListBox::itemAt(int index) const {
    if (index >= 0)
        return index < ListCount() ? m_openItem->child(index) : nullptr;
    QTreeWidgetItem* item = m_openItem;
    for (int up = -1; item && up > index; --up)
        item = item->parent();
    return item;
}
