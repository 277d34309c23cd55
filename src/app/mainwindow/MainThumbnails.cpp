/*
 * Shows a thumbnail grid in the remote list's place and fills its tiles through a filler that has
 * connections of its own. listed() collects the photos among the list's rows, with the control's
 * listing facts. fill() hands them to the filler in the list's row order, with a server key and
 * the tile size. The filler's signals then set each tile's picture and text, and the grid's
 * visible names tell the filler which tiles to do first. m_filled records whether the listed
 * directory's fill has started, so showing the grid can start it late and hiding the grid mid-fill
 * lets it start again.
 */
#include "app/mainwindow/MainThumbnails.h"

#include "app/thumbnails/ThumbnailFiller.h"
#include "app/thumbnails/ThumbnailGrid.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "remote/RemoteListing.h"

#include <QAction>
#include <QSet>
#include <QTreeWidget>

MainThumbnails::MainThumbnails(QTreeWidget* list, Inet& control, std::function<QString()> shownDirectory,
                               QWidget* parent)
    : QObject(parent), m_list(list), m_control(control), m_shownDirectory(std::move(shownDirectory)),
      m_grid(new ThumbnailGrid(list, parent)), m_filler(new ThumbnailFiller(control, this)) {
    m_grid->setObjectName(QStringLiteral("lvThumbs"));
    m_grid->hide();
    connect(m_grid, &ThumbnailGrid::opened, this, &MainThumbnails::opened);
    // Tiles scrolled into view are preferred, so the filler does them before the rest.
    connect(m_grid, &ThumbnailGrid::visibleChanged, m_filler, &ThumbnailFiller::prefer);
    // Pictures dropped from memory come back from the disk cache, once no fill runs.
    connect(m_grid, &ThumbnailGrid::picturesWanted, this, [this](const QStringList& names) {
        if (!m_filler->busy())
            fill(names);
    });
    connect(m_filler, &ThumbnailFiller::finished, m_grid, &ThumbnailGrid::announceVisible);
    connect(m_filler, &ThumbnailFiller::tileReady, m_grid, &ThumbnailGrid::setPicture);
    connect(m_filler, &ThumbnailFiller::tileText, m_grid, &ThumbnailGrid::setText);
    // The list emptied (a new listing, a new connect): the old tiles go, and the old fill with them.
    connect(list->model(), &QAbstractItemModel::modelAboutToBeReset, this, &MainThumbnails::leave);
    // The choice is only read here: actions added later with addToggle show it, and the widgets
    // follow it when showGrid runs.
    m_shown = Settings::readYes(Settings::ProgramSettings, Settings::Keys::frmMainThumbnails.name,
                                Settings::Keys::frmMainThumbnails.defaultValue);
}

void MainThumbnails::addToggle(QAction* action) {
    action->setCheckable(true);
    action->setChecked(m_shown);
    m_toggles.append(action);
}

void MainThumbnails::showGrid(bool shown) {
    m_shown = shown;
    for (QAction* toggle : std::as_const(m_toggles))
        toggle->setChecked(shown);
    Settings::Keys::frmMainThumbnails.write(shown ? QStringLiteral("Yes") : QStringLiteral("No"));
    m_grid->setVisible(shown);
    // The grid has the list's geometry, so exactly one of the two shows.
    m_list->setVisible(!shown);
    if (shown) {
        m_grid->raise();
        if (m_list->hasFocus())
            m_grid->setFocus();
        // A listing made while the list showed left m_filled false, so showing the grid starts
        // that directory's fill now; a fill already started is not repeated.
        if (!m_filled)
            fill(m_photos.keys());
    } else {
        // The list needs no pictures: the fill stops, and starts again when the grid shows.
        if (m_filler->busy()) {
            m_filler->stop();
            // Cleared only when the fill was cut short: a fill that ran to its end stays done.
            m_filled = false;
        }
        if (m_grid->hasFocus())
            m_list->setFocus();
    }
}

void MainThumbnails::listed() {
    // Taken once per listing, so the fill asks for these names in the directory they were listed
    // in.
    m_directory = m_shownDirectory();
    m_photos.clear();
    const QHash<QString, RemoteFacts>& facts = m_control.ListingFacts();
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QString name = m_list->topLevelItem(row)->text(0);
        // Names ending in '/' are directories; a photo missing from the facts gets
        // default-constructed facts.
        if (!name.endsWith(QLatin1Char('/')) && remoteFileKind(name) == RemoteFileKind::Photo)
            m_photos.insert(name, facts.value(name));
    }
    m_filled = false;
    if (m_shown)
        fill(m_photos.keys());
}

void MainThumbnails::fill(const QStringList& names) {
    // In the list's order, so that the first tiles come first.
    QList<ThumbnailFiller::Photo> photos;
    const QSet<QString> wanted(names.cbegin(), names.cend());
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QString name = m_list->topLevelItem(row)->text(0);
        if (wanted.contains(name) && m_photos.contains(name))
            photos.append({name, m_photos.value(name)});
    }
    // With no photo among the names, m_filled stays as it was, so a directory without photos
    // starts nothing.
    if (photos.isEmpty())
        return;
    m_filled = true;
    // For user u, host Srv and port 21 the key is u@srv:21, because the host is lowercased.
    const QString server = m_control.UserName() + QLatin1Char('@') + m_control.RemoteHost().toLower() +
                           QLatin1Char(':') + QString::number(m_control.RemotePort());
    m_filler->fill(server, m_directory, photos, {ThumbnailGrid::PictureSide, ThumbnailGrid::PictureSide});
    // The tiles in view now go first, without waiting for the grid to report a change.
    m_filler->prefer(m_grid->visibleNames());
}

void MainThumbnails::stopFill() {
    m_filler->stop();
    m_filled = false;
    // The main control lists the next directory now: the grid's connections log in meanwhile.
    if (m_shown)
        m_filler->prepare();
}

void MainThumbnails::leave() {
    m_filler->stop();
    m_grid->clearTiles();
    m_photos.clear();
    m_filled = false;
}

void MainThumbnails::disconnected() {
    m_filler->closeConnections();
    leave();
}
