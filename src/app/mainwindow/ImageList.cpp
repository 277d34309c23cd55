#include "app/mainwindow/ImageList.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {
QIcon standard(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which);
}

// A small lettered badge for pictures the style has no standard icon for.
QIcon badge(const QString& letters, const QColor& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker());
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(letters.size() > 1 ? 8 : 11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}
} // namespace

ImageList ImageList::toolbarImages() {
    ImageList images;
    images.add(QStringLiteral("Binoc"), standard(QStyle::SP_FileDialogContentsView));
    images.add(QStringLiteral("dl"), standard(QStyle::SP_ArrowDown));
    images.add(QStringLiteral("down"), standard(QStyle::SP_ArrowRight));
    images.add(QStringLiteral("download"), standard(QStyle::SP_ArrowDown));
    images.add(QStringLiteral("up"), standard(QStyle::SP_FileDialogToParent));
    images.add(QStringLiteral("copy"), badge(QStringLiteral("C"), QColor(0x30, 0x70, 0xb0)));
    images.add(QStringLiteral("del"), standard(QStyle::SP_TrashIcon));
    images.add(QStringLiteral("camera"), badge(QStringLiteral("D"), QColor(0x20, 0x90, 0x40)));
    images.add(QStringLiteral("Disc"), standard(QStyle::SP_BrowserStop));
    images.add(QStringLiteral("mycomp"), standard(QStyle::SP_ComputerIcon));
    images.add(QStringLiteral("Connect"), standard(QStyle::SP_DriveNetIcon));
    images.add(QStringLiteral("cat"), badge(QStringLiteral("Ca"), QColor(0x90, 0x50, 0x20)));
    images.add(QStringLiteral("check"), standard(QStyle::SP_DialogApplyButton));
    images.add(QStringLiteral("comp"), standard(QStyle::SP_DesktopIcon));
    images.add(QStringLiteral("manage"), standard(QStyle::SP_DirIcon));
    images.add(QStringLiteral("view"), standard(QStyle::SP_FileDialogDetailedView));
    images.add(QStringLiteral("lt"), standard(QStyle::SP_ArrowLeft));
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
