#pragma once

#include <QString>
#include <QStringList>

// Rules of the main window's remote list that need no window.

// The list image key of an entry: "file" for a directory, "cgi", "ie" for htm/html, else "unkn";
// "5" (no image) for an empty name. The main window's list compares the kinds without regard to
// case, the transfer window's exactly.
QString getico(const QString& name, Qt::CaseSensitivity kindCase = Qt::CaseInsensitive);

// A listing split into its directory lines and file lines, each in the order received. Lines end
// with CR LF; a remainder without CR LF is not listed; empty lines are skipped.
struct ListingGroups {
    QStringList directories;
    QStringList files;
};
ListingGroups splitListing(const QString& text);

// How a double-clicked file is shown, by the part of its name after the first "." (whole name
// when it has none), ignoring case: jpg, gif, jpeg, png, bmp, webp, tif and tiff are photos.
enum class RemoteFileKind { Photo, Text, Html, None };
RemoteFileKind remoteFileKind(const QString& name);

// An uploaded file's remote name: the part after the last "/", "\" or ":", spaces made "_".
QString uploadName(const QString& localPath);
