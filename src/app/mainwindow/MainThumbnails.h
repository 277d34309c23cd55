#pragma once

#include "remote/ListingParser.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class Inet;
class QAction;
class QTreeWidget;
class QWidget;
class ThumbnailFiller;
class ThumbnailGrid;

// The main window's thumbnail view of the remote directory: the grid in the list's place, the
// toggle between them (remembered in the settings), and the fill of the tiles over connections of
// their own. Leaving the directory, Disconnect and Exit stop the fill at once.
class MainThumbnails : public QObject {
    Q_OBJECT
public:
    // `shownDirectory` gives the absolute remote directory the list shows.
    MainThumbnails(QTreeWidget* list, Inet& control, std::function<QString()> shownDirectory,
                   QWidget* parent);

    ThumbnailGrid* grid() const { return m_grid; }
    ThumbnailFiller* filler() const { return m_filler; }

    // The toggle's menu item and toolbar button: each shows the choice (checked: the grid).
    void addToggle(QAction* action);
    bool gridShown() const { return m_shown; }
    void showGrid(bool shown);

    // After the list was filled from the control's last listing: its photos' tiles are filled.
    void listed();
    // The shown directory is about to be left: its fill stops (its tiles go with its list), and with
    // the grid shown its connections log in for the next one.
    void stopFill();
    // The shown directory's list went: its fill stops and its tiles go.
    void leave();
    // The session ends: the fill stops and its connections close.
    void disconnected();

Q_SIGNALS:
    // A tile was double-clicked or opened with Enter.
    void opened(const QString& entry);

private:
    void fill(const QStringList& names);

    QTreeWidget* m_list;
    Inet& m_control;
    std::function<QString()> m_shownDirectory;
    ThumbnailGrid* m_grid;
    ThumbnailFiller* m_filler;
    QList<QAction*> m_toggles;
    bool m_shown = false;
    bool m_filled = false; // the listed directory's fill was started
    QString m_directory;
    QHash<QString, RemoteFacts> m_photos; // the listed directory's photos and their facts
};
