#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QSet>
#include <QString>
#include <QStringList>

class QTreeWidget;

// The remote list shown as a grid of tiles. It shows the list's own items and shares its selection
// (the same model and selection model), so a choice made in one holds in the other. Folders show as
// folder tiles, photos as their thumbnails once these arrive (the kind's icon before), a photo
// without one as a text that says why; other files as their kind's icon. Pictures are held in a
// cache of bounded size: one dropped from it is asked for again when its tile shows.
class ThumbnailGrid : public QListView {
    Q_OBJECT
public:
    // The largest side of a tile's picture, in pixels.
    static constexpr int PictureSide = 128;
    // What the held pictures may take.
    static constexpr qint64 HeldBytes = 48 * 1024 * 1024;

    ThumbnailGrid(QTreeWidget* list, QWidget* parent);

    // Forgets every tile (a new directory).
    void clearTiles();
    void setPicture(const QString& name, const QImage& image);
    void setText(const QString& name, const QString& text, bool failed);

    // What a tile shows: its picture (null when none is held) and its text.
    QImage picture(const QString& name) const;
    QString text(const QString& name) const;
    // What the pictures held at this moment take (at most HeldBytes).
    qint64 heldBytes() const { return m_pictures.totalCost(); }
    bool failed(const QString& name) const { return m_failed.contains(name); }
    // The names of the tiles in view, in order.
    QStringList visibleNames() const;
    // Tells which tiles are in view (visibleChanged) and which of them lack their dropped pictures
    // (picturesWanted).
    void announceVisible();

Q_SIGNALS:
    // A double-click or Enter on a tile: the entry as the list names it.
    void opened(const QString& entry);
    // The tiles in view changed (scrolled, resized, new items).
    void visibleChanged(const QStringList& names);
    // Tiles in view whose pictures were dropped from the held ones.
    void picturesWanted(const QStringList& names);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QCache<QString, QImage> m_pictures;
    QSet<QString> m_pictured; // had a picture: one missing from the cache was dropped
    QHash<QString, QString> m_texts;
    QSet<QString> m_failed;
};
