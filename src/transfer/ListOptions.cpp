/*
 * Applies four user-switched view options to a QTreeWidget and implements hover selection with an
 * event filter on its viewport and a single-shot timer. Hot tracking and hover selection are kept
 * in fields. Multiple and full-row selection live in the widget's own modes, which isOn reads
 * back. Each mouse move restarts the timer, so selectHovered runs only after the pointer has
 * rested for a fixed 700 ms.
 */
#include "transfer/ListOptions.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {
constexpr int kHoverDelay = 700;
}

ListOptions::ListOptions(QTreeWidget* list) : QObject(list), m_list(list) {
    m_list->viewport()->setMouseTracking(true);
    m_list->viewport()->installEventFilter(this);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverDelay);
    connect(&m_hoverTimer, &QTimer::timeout, this, &ListOptions::selectHovered);
}

void ListOptions::set(Option option, bool on) {
    switch (option) {
    case HotTracking:
        m_hotTracking = on;
        m_list->viewport()->setAttribute(Qt::WA_Hover, on);
        m_list->setAttribute(Qt::WA_Hover, on);
        break;
    case HoverSelection:
        m_hoverSelection = on;
        if (!on)
            m_hoverTimer.stop();
        break;
    case MultiSelect:
        m_list->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
        break;
    case FullRowSelect:
        m_list->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        m_list->setAllColumnsShowFocus(on);
        break;
    }
}

bool ListOptions::isOn(Option option) const {
    switch (option) {
    case HotTracking:
        return m_hotTracking;
    case HoverSelection:
        return m_hoverSelection;
    case MultiSelect:
        return m_list->selectionMode() == QAbstractItemView::ExtendedSelection;
    case FullRowSelect:
        return m_list->allColumnsShowFocus();
    }
    return false;
}

bool ListOptions::eventFilter(QObject* watched, QEvent* event) {
    if (m_hoverSelection && event->type() == QEvent::MouseMove)
        m_hoverTimer.start();
    else if (event->type() == QEvent::Leave)
        m_hoverTimer.stop();
    // The event is never consumed: the list still handles every move and leave itself.
    return QObject::eventFilter(watched, event);
}

void ListOptions::selectHovered() {
    const QPoint at = m_list->viewport()->mapFromGlobal(QCursor::pos());
    QTreeWidgetItem* item = m_list->itemAt(at);
    // Resting on an entry that is already selected does nothing, so setCurrentItem's
    // clear-and-select does not drop the rest of a multiple selection.
    if (!item || item->isSelected())
        return;
    m_list->setCurrentItem(item);
}
