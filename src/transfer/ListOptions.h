#pragma once

#include <QObject>
#include <QTimer>

class QTreeWidget;

// The four options of a list view that the user switches from a menu: hot tracking (the entry under
// the pointer lights up), hover selection (the entry the pointer rests on is selected after the
// style's hover delay), multiple selection and full-row selection.
class ListOptions : public QObject {
    Q_OBJECT
public:
    enum Option { HotTracking, HoverSelection, MultiSelect, FullRowSelect };

    explicit ListOptions(QTreeWidget* list);

    void set(Option option, bool on);
    bool isOn(Option option) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectHovered();

    QTreeWidget* m_list;
    bool m_hotTracking = false;
    bool m_hoverSelection = false;
    QTimer m_hoverTimer;
};
