/*
 * Draws four 300×56 progress animations with QPainter, each frame a fresh RGB32 image filled with
 * the background grey and then overdrawn with icons. The icons are placed from the step number 0
 * to FrameCount-1. Every colour the helpers use is one of the constants that palette() returns, so
 * frames can be mapped onto that palette. frames() picks a drawing function by name and calls it
 * once per step.
 */
#include "ClipDrawings.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace ClipDrawings {
namespace {
const QRgb Background = qRgb(192, 192, 192);
const QRgb Outline = qRgb(0, 0, 0);
const QRgb Folder = qRgb(255, 204, 0);
const QRgb FolderShade = qRgb(204, 153, 0);
const QRgb Paper = qRgb(255, 255, 255);
const QRgb Text = qRgb(128, 128, 128);
const QRgb Bin = qRgb(64, 64, 64);
const QRgb Lens = qRgb(0, 128, 255);
const QRgb Handle = qRgb(128, 0, 0);

// The back flap is drawn in the shade colour first; the 40 px front is then drawn over its lower
// part, from y+12 to y+30.
void folder(QPainter& p, int x, int y) {
    p.setPen(QColor(Outline));
    p.setBrush(QColor(FolderShade));
    p.drawPolygon(QPolygon({QPoint(x, y + 6), QPoint(x + 12, y + 6), QPoint(x + 16, y), QPoint(x + 34, y),
                            QPoint(x + 34, y + 30), QPoint(x, y + 30)}));
    p.setBrush(QColor(Folder));
    p.drawPolygon(
        QPolygon({QPoint(x, y + 12), QPoint(x + 36, y + 12), QPoint(x + 40, y + 30), QPoint(x, y + 30)}));
}

void page(QPainter& p, int x, int y) {
    p.setPen(QColor(Outline));
    p.setBrush(QColor(Paper));
    p.drawPolygon(QPolygon(
        {QPoint(x, y), QPoint(x + 12, y), QPoint(x + 17, y + 5), QPoint(x + 17, y + 22), QPoint(x, y + 22)}));
    p.setPen(QColor(Text));
    for (int line = 0; line < 4; ++line)
        p.drawLine(x + 3, y + 7 + 4 * line, x + 14, y + 7 + 4 * line);
}

void bin(QPainter& p, int x, int y) {
    p.setPen(QColor(Outline));
    p.setBrush(QColor(Bin));
    p.drawPolygon(QPolygon({QPoint(x, y), QPoint(x + 30, y), QPoint(x + 26, y + 34), QPoint(x + 4, y + 34)}));
    p.setPen(QColor(Text));
    for (int stripe = 1; stripe < 4; ++stripe)
        p.drawLine(x + 7 * stripe + 1, y + 4, x + 7 * stripe + 1, y + 30);
}

void magnifier(QPainter& p, int x, int y) {
    p.setPen(QPen(QColor(Handle), 4));
    p.drawLine(x + 16, y + 16, x + 28, y + 28);
    p.setPen(QPen(QColor(Outline), 2));
    p.setBrush(QColor(Lens));
    p.drawEllipse(QPoint(x + 10, y + 10), 10, 10);
}

QImage blank() {
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Background);
    return image;
}

// Where a page flying on an arc from `from` to `to` is at step `step`.
QPoint arc(QPoint from, QPoint to, int step, int height) {
    // t runs from 0 to 1 over the frames; the 4t(1-t) term lifts the path by `height` pixels at t
    // = 0.5 and by none at either end.
    const double t = double(step) / (FrameCount - 1);
    const int x = int(std::lround(from.x() + (to.x() - from.x()) * t));
    const int y = int(std::lround(from.y() + (to.y() - from.y()) * t - height * 4 * t * (1 - t)));
    return {x, y};
}

QImage fileCopy(int step) {
    QImage image = blank();
    QPainter p(&image);
    folder(p, 20, 20);
    folder(p, 240, 20);
    // The page is drawn after both folders so it stays in front; near the middle frames it rises
    // to about y 2.
    const QPoint at = arc(QPoint(30, 22), QPoint(250, 22), step, 20);
    page(p, at.x(), at.y());
    return image;
}

QImage download(int step) {
    QImage image = blank();
    QPainter p(&image);
    // Integer steps of 45/15 = 3 px take the page from y -22, where its bottom edge lies on the
    // top row, to 23.
    const int y = -22 + (45 * step) / (FrameCount - 1);
    page(p, 141, y);
    folder(p, 130, 24); // drawn last, so the page goes in behind its front
    return image;
}

QImage fileDel(int step) {
    QImage image = blank();
    QPainter p(&image);
    folder(p, 20, 20);
    const QPoint at = arc(QPoint(30, 22), QPoint(251, 20), step, 18);
    page(p, at.x(), at.y());
    // The bin is drawn after the page, so it covers the page once the page arrives at 251,20.
    bin(p, 245, 20);
    return image;
}

QImage findFile(int step) {
    QImage image = blank();
    QPainter p(&image);
    // Six pages, at x 40 to 240.
    for (int x = 40; x < 260; x += 40)
        page(p, x, 20);
    const double t = double(step) / (FrameCount - 1);
    // The cosine eases x from 30 out to 250 at t = 0.5 and back again, so the last frame (t = 1)
    // matches the first and the clip loops without a jump.
    const int x = int(std::lround(30 + 220 * (0.5 - 0.5 * std::cos(2 * M_PI * t))));
    magnifier(p, x, 12);
    return image;
}
} // namespace

QList<QRgb> palette() {
    return {Background, Outline, Folder, FolderShade, Paper, Text, Bin, Lens, Handle};
}

QStringList clipNames() {
    return {QStringLiteral("FileCopy.avi"), QStringLiteral("download.avi"), QStringLiteral("FileDel.avi"),
            QStringLiteral("Findfile.avi")};
}

QList<QImage> frames(const QString& clipName) {
    // Names match case-sensitively; an unknown name leaves draw null, and the loop condition then
    // yields an empty list.
    QImage (*draw)(int) = nullptr;
    if (clipName == QLatin1String("FileCopy.avi"))
        draw = fileCopy;
    else if (clipName == QLatin1String("download.avi"))
        draw = download;
    else if (clipName == QLatin1String("FileDel.avi"))
        draw = fileDel;
    else if (clipName == QLatin1String("Findfile.avi"))
        draw = findFile;
    QList<QImage> result;
    for (int step = 0; draw && step < FrameCount; ++step)
        result.append(draw(step));
    return result;
}

} // namespace ClipDrawings
