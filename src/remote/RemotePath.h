#pragma once

#include <QString>
#include <QStringView>

// Paths on the FTP server. Every remote directory and name is joined by `join` and nothing else.
namespace RemotePath {

// The name alone when the directory is empty; no second "/" when the directory ends with one.
QString join(const QString& dir, const QString& name);

// The directory above: one trailing "/" dropped, then everything after the last "/" cut (the "/"
// stays); a text without "/" gives "". photos/2001/ -> photos/, photos/ -> "", /www/pics/ -> /www/.
QString parent(const QString& dir);

// The absolute, normalised form of `path` taken relative to the absolute directory `base`: empty and
// "." segments dropped, ".." one level up (never above "/"), no trailing "/" except for "/" itself.
QString resolve(const QString& base, const QString& path);

// A byte below 0x20 or DEL: a CR or LF would end an FTP command early and start another, so no
// path holding one is ever sent, whichever source it came from.
bool holdsControlCharacter(QStringView text);

} // namespace RemotePath
