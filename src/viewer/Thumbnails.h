#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

// Decoding pictures at reduced scale. Safe to call from any thread.
namespace Thumbnails {

// Pictures whose header declares more pixels than this get no thumbnail of their own: decoding one
// costs seconds and a large buffer even at reduced scale, and a small file can declare any size.
constexpr qint64 MaxPixels = 150'000'000;

// The picture of a file stretched to `size` (its proportions are not kept). A JPEG's own small
// preview is used when the camera stored one; otherwise the file is decoded at reduced scale.
// Null when the file does not open as a picture or declares more than MaxPixels.
QImage decode(const QString& path, QSize size);

// The camera's small preview among the first bytes of a JPEG (`head`, at least
// ExifThumbnail::HeadSize of them when the file has that many), turned upright as the file's
// orientation asks and stretched to `size`; null when the file stores none. Also for bytes that
// did not come from a local file (the start of a remote photo).
QImage fromPreview(QByteArrayView head, QSize size);

// True when the file itself decodes as a picture (never judged by its preview); false, without
// decoding, for a picture beyond MaxPixels.
bool opensAsPicture(const QString& path);

} // namespace Thumbnails
