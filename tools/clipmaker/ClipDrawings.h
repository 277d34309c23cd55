#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The program's own progress clips, drawn frame by frame in the colours of `palette()`.
namespace ClipDrawings {

constexpr int Width = 300;
constexpr int Height = 56;
constexpr int FrameCount = 16;

// The few colours every clip is drawn in.
QList<QRgb> palette();

// Frames (Format_RGB32) of the clip named by its file name: "FileCopy.avi" (a page flying between
// two folders), "download.avi" (a page going down into a folder), "FileDel.avi" (a page into a bin),
// "Findfile.avi" (a magnifier sweeping over pages). Empty for any other name.
QList<QImage> frames(const QString& clipName);

// The clip names above.
QStringList clipNames();

} // namespace ClipDrawings
