/*
 * Shows the tree list's own model as an icon-mode grid that shares the list's selection model, and
 * paints each row through a delegate that asks the grid for that name's picture, text and failed
 * flag. Pictures live in a QCache bounded by HeldBytes, and m_pictured remembers which names once
 * had one, so announceVisible can report both the names in view and those whose pictures were
 * evicted. Visibility is announced at once on scrolling, and from a zero-delay timer on resize and
 * on model row changes. For one name, setPicture and setText replace each other.
 */
#include "app/thumbnails/ThumbnailGrid.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

namespace {
// Padding in pixels between a tile's edge and its contents, on every side.
constexpr int kMargin = 6;

class TileDelegate : public QStyledItemDelegate {
public:
    explicit TileDelegate(ThumbnailGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Every tile is the same size: the picture square plus margins, with two text lines for the
    // name below. With a 15-pixel line height this gives 140 by 170.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {ThumbnailGrid::PictureSide + 2 * kMargin,
                ThumbnailGrid::PictureSide + 2 * kMargin + 2 * option.fontMetrics.height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& given,
               const QModelIndex& index) const override {
        QStyleOptionViewItem option = given;
        initStyleOption(&option, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The selection and focus as the list draws them.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

        const QString name = index.data(Qt::DisplayRole).toString();
        const QRect cell = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
        // The picture square sits at the top of the cell and is centred across it. A 140-wide tile
        // has a 128-wide cell, so the offset is 0.
        const QRect area(cell.left() + (cell.width() - ThumbnailGrid::PictureSide) / 2, cell.top(),
                         ThumbnailGrid::PictureSide, ThumbnailGrid::PictureSide);
        const QImage image = m_grid->picture(name);
        const QString text = m_grid->text(name);
        painter->save();
        if (!image.isNull()) {
            // Fits the image within the square keeping its shape, but boundedTo never lets it
            // grow: 200x100 becomes 128x64, while 60x40 stays 60x40.
            const QSize size = image.size().scaled(area.size(), Qt::KeepAspectRatio).boundedTo(image.size());
            // Centred on the square; the +1 offsets QRect::center rounding down. A 128-wide
            // square's centre is left+63, so a 128-wide image starts exactly at left.
            const QRect target(area.center().x() - size.width() / 2 + 1,
                               area.center().y() - size.height() / 2 + 1, size.width(), size.height());
            painter->drawImage(target, image);
        } else if (!text.isEmpty()) {
            // Failed texts are drawn in dark red. The frame is shrunk by one pixel so that its
            // outline stays inside the square.
            painter->setPen(m_grid->failed(name) ? QColor(Qt::darkRed)
                                                 : option.palette.color(QPalette::Text));
            painter->drawRect(area.adjusted(0, 0, -1, -1));
            painter->drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text);
        } else {
            // A folder, another kind of file, or a photo still to come: its kind's icon.
            const QIcon icon = option.icon;
            // A half-size icon (64 pixels) centred in the square.
            const int side = ThumbnailGrid::PictureSide / 2;
            icon.paint(painter,
                       QRect(area.center().x() - side / 2, area.center().y() - side / 2, side, side));
        }
        // The name below, as much of it as fits; the whole name is the tile's tool tip.
        const QRect label(cell.left(), area.bottom() + 4, cell.width(), cell.bottom() - area.bottom() - 4);
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        // Middle elision keeps both the start and the end of the name, e.g. its extension.
        const QString shown = option.fontMetrics.elidedText(name, Qt::ElideMiddle, label.width());
        painter->drawText(label, Qt::AlignHCenter | Qt::AlignTop, shown);
        painter->restore();
    }

private:
    ThumbnailGrid* m_grid;
};
} // namespace

ThumbnailGrid::ThumbnailGrid(QTreeWidget* list, QWidget* parent) : QListView(parent) {
    // Costs are bytes, matching what setPicture charges per image.
    m_pictures.setMaxCost(HeldBytes);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setWrapping(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TileDelegate(this));
    setMouseTracking(true);
    // The list's items and its selection: one selection, whichever view shows it.
    setModel(list->model());
    setSelectionModel(list->selectionModel());
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT opened(index.data(Qt::DisplayRole).toString());
    });
    QAbstractItemModel* items = list->model();
    // Row changes and resets move which tiles are in view. They are announced from the event loop
    // rather than during the model's own change.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(items, signal, this,
                [this] { QTimer::singleShot(0, this, &ThumbnailGrid::announceVisible); });
    connect(items, &QAbstractItemModel::modelReset, this,
            [this] { QTimer::singleShot(0, this, &ThumbnailGrid::announceVisible); });
}

void ThumbnailGrid::clearTiles() {
    m_pictures.clear();
    // Clearing m_pictured too means that no old name is later asked for again as dropped.
    m_pictured.clear();
    m_texts.clear();
    m_failed.clear();
    viewport()->update();
}

void ThumbnailGrid::setPicture(const QString& name, const QImage& image) {
    // A picture replaces any text or failure for the name. A cost of at least 1 still charges an
    // empty image.
    m_texts.remove(name);
    m_failed.remove(name);
    m_pictured.insert(name);
    m_pictures.insert(name, new QImage(image), qMax<qint64>(1, image.sizeInBytes()));
    viewport()->update();
}

void ThumbnailGrid::setText(const QString& name, const QString& text, bool failed) {
    // A text tile drops its picture and leaves m_pictured, so announceVisible never asks for it as
    // dropped.
    m_pictures.remove(name);
    m_pictured.remove(name);
    m_texts.insert(name, text);
    if (failed)
        m_failed.insert(name);
    else
        m_failed.remove(name);
    viewport()->update();
}

QImage ThumbnailGrid::picture(const QString& name) const {
    // A copy of the held image; null when it was never set or was evicted.
    const QImage* image = m_pictures.object(name);
    return image ? *image : QImage();
}

QString ThumbnailGrid::text(const QString& name) const {
    return m_texts.value(name);
}

// Tests every row's visual rectangle against the viewport, in row order, so the cost grows with
// the number of rows.
QStringList ThumbnailGrid::visibleNames() const {
    QStringList names;
    const QRect view = viewport()->rect();
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        if (visualRect(index).intersects(view))
            names.append(index.data(Qt::DisplayRole).toString());
    }
    return names;
}

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    QTimer::singleShot(0, this, &ThumbnailGrid::announceVisible);
}

void ThumbnailGrid::scrollContentsBy(int dx, int dy) {
    // Scrolling announces at once, so prefer-lists follow the view without delay.
    QListView::scrollContentsBy(dx, dy);
    announceVisible();
}

void ThumbnailGrid::announceVisible() {
    // A hidden grid announces nothing.
    if (!isVisible())
        return;
    const QStringList names = visibleNames();
    Q_EMIT visibleChanged(names);
    QStringList dropped;
    for (const QString& name : names) {
        // Had a picture but the cache no longer holds it: evicted, so it must be fetched again.
        if (m_pictured.contains(name) && !m_pictures.contains(name))
            dropped.append(name);
    }
    if (!dropped.isEmpty())
        Q_EMIT picturesWanted(dropped);
}
