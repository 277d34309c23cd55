#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Decoding pictures at reduced scale. Safe to call from any thread.
namespace Thumbnails {

// The picture of a file stretched to `size` (its proportions are not kept). A JPEG's own small
// preview is used when the camera stored one; otherwise the file is decoded at reduced scale.
// Null when the file does not open as a picture.
QImage decode(const QString& path, QSize size);

// True when the file itself decodes as a picture (never judged by its preview).
bool opensAsPicture(const QString& path);

} // namespace Thumbnails
