/*
 * Builds the two named icon lists the main window uses. The toolbar pictures are keyed by name,
 * mostly from the shared command icon table with a few standard icons from the style. The list
 * view's pictures come from the style, plus two drawn letter badges.
 */
#include "app/mainwindow/ImageList.h"

#include "platform/CommandIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {
// Takes the icon from the application style current when the list is built.
QIcon standard(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which);
}

// A small lettered badge for pictures the style has no standard icon for.
QIcon badge(const QString& letters, const QColor& colour) {
    // A transparent 16 by 16 pixmap; the rectangle from 0.5 to 15.5 keeps the antialiased outline
    // inside the pixmap.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker());
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // Two letters get an 8-pixel font and one letter gets 11 pixels, so the text fits the 16-pixel
    // badge.
    font.setPixelSize(letters.size() > 1 ? 8 : 11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}
} // namespace

// The toolbar's pictures come from the one command icon table; the rest of the list keeps the style's.
ImageList ImageList::toolbarImages() {
    ImageList images;
    images.add(QStringLiteral("Binoc"), commandIcon(CommandIcon::CheckDatabase));
    // dl and download both use the standard down arrow, and lt appears in both lists with the same
    // left arrow.
    images.add(QStringLiteral("dl"), standard(QStyle::SP_ArrowDown));
    images.add(QStringLiteral("down"), commandIcon(CommandIcon::ViewLocalPhotos));
    images.add(QStringLiteral("download"), standard(QStyle::SP_ArrowDown));
    images.add(QStringLiteral("up"), commandIcon(CommandIcon::UpOneDir));
    images.add(QStringLiteral("copy"), commandIcon(CommandIcon::Copy));
    images.add(QStringLiteral("del"), commandIcon(CommandIcon::DeleteFile));
    images.add(QStringLiteral("camera"), commandIcon(CommandIcon::ConnectDefault));
    images.add(QStringLiteral("Disc"), commandIcon(CommandIcon::Disconnect));
    images.add(QStringLiteral("mycomp"), standard(QStyle::SP_ComputerIcon));
    images.add(QStringLiteral("Connect"), commandIcon(CommandIcon::QuickConnect));
    images.add(QStringLiteral("cat"), commandIcon(CommandIcon::Catalog));
    images.add(QStringLiteral("check"), standard(QStyle::SP_DialogApplyButton));
    images.add(QStringLiteral("comp"), commandIcon(CommandIcon::EnterFtpMode));
    images.add(QStringLiteral("manage"), commandIcon(CommandIcon::ManageLocalPhotos));
    images.add(QStringLiteral("view"), standard(QStyle::SP_FileDialogDetailedView));
    images.add(QStringLiteral("lt"), standard(QStyle::SP_ArrowLeft));
    images.add(QStringLiteral("fit"), commandIcon(CommandIcon::FitToWindow));
    images.add(QStringLiteral("thumbs"), commandIcon(CommandIcon::ListImages));
    return images;
}

ImageList ImageList::listImages() {
    ImageList images;
    images.add(QStringLiteral("file"), standard(QStyle::SP_DirIcon));
    images.add(QStringLiteral("ie"), badge(QStringLiteral("W"), QColor(0x20, 0x60, 0xc0)));
    images.add(QStringLiteral("cgi"), badge(QStringLiteral("S"), QColor(0x70, 0x70, 0x70)));
    images.add(QStringLiteral("unkn"), standard(QStyle::SP_FileIcon));
    images.add(QStringLiteral("lt"), standard(QStyle::SP_ArrowLeft));
    return images;
}
