#pragma once

#include <QByteArray>
#include <QString>

// The program's temporary directory: a private per-user directory (mode 0700, no spaces), settled
// once at start-up into the setting TempDir. Its path ends with "/".
namespace TempDirectory {

// Settles TempDir when it is empty, from the system temporary path; returns the setting. A saved
// directory is checked each time (see ensurePrivate): made again when missing, and replaced by a
// fresh private directory when refused.
// A system path holding a space falls back to a directory of ours in the data directory
// (MadeDir "YES" when it had to be created there, else "NO").
QString settle();

// Makes sure `path` is a directory of ours that nobody else can use: created with mode 0700 when
// missing; an existing symbolic link or another user's directory is refused (false).
bool ensurePrivate(const QString& path);

// Writes `content` as a new file at `path`, removing whatever had that name first: a symbolic link
// there is never followed.
bool writeFile(const QString& path, const QByteArray& content);

// Removes the entry `path` itself (a link, not its target); true when it is gone.
bool discard(const QString& path);

} // namespace TempDirectory

// The temporary directory as the main window loaded it; temporary file names append to it.
extern QString gTempDir;
