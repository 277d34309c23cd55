#pragma once

#include "app/mainwindow/frmMain.h"

#include <QStringList>
#include <QTreeWidget>

// The names the main window's remote list shows, in the list's order.
inline QStringList listed(const frmMain& w) {
    QStringList names;
    for (int i = 0; i < w.LV->topLevelItemCount(); ++i)
        names << w.LV->topLevelItem(i)->text(0);
    return names;
}

// The same names sorted, for tests that compare with a directory's contents.
inline QStringList listedSorted(const frmMain& w) {
    QStringList names = listed(w);
    names.sort();
    return names;
}
