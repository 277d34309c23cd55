#pragma once

#include <QString>
#include <functional>

class QIODevice;

// Local file operations with the guarantees the program's windows rely on: a rename never replaces
// an entry, a read-only file is never deleted or replaced, a directory never goes in place of a file,
// nothing is written onto itself, and a written file appears whole or not at all. Every failure
// raises AppError with the runtime's number:
//   53 "File not found"       the source is missing or is not a file
//   58 "File already exists"  a rename would replace an entry
//   61 "Disk full"
//   70 "Permission denied"    a read-only file, or the system refused
//   74 "Can't rename with different drive"
//   75 "Path/File access error"  a directory in the way, a file onto itself, an existing directory
//   76 "Path not found"       the destination's directory is missing
namespace LocalFiles {

// A regular file is there (a link to one counts); a directory is no file.
bool fileExists(const QString& path);
bool directoryExists(const QString& path);
// A file without write permission, which is never deleted or replaced.
bool isReadOnly(const QString& path);

// The path with links resolved; a part that does not exist yet is kept as written below the
// resolved form of its nearest existing parent.
QString canonicalForm(const QString& path);
// Two paths name one file: equal canonical forms, or one file reached through two hard links.
bool sameFile(const QString& a, const QString& b);
// Two paths name one directory (canonical forms compared).
bool sameDirectory(const QString& a, const QString& b);

// Gives a file or directory a new path. Never replaces an existing entry (58).
void renameEntry(const QString& from, const QString& to);
// Deletes a file, or a link (never its target). A read-only file stays (70); a directory is no
// file (53).
void deleteFile(const QString& path);
// Deletes every file directly inside a directory; one that cannot be deleted stays. Returns how
// many stayed.
int deleteFilesIn(const QString& directory);

// The user's deletes: an entry goes to the desktop's trash where its directory's volume has one
// (see DesktopTrash), else it is deleted for good. The same rules as deleteFile and deleteFilesIn;
// a move into an existing trash that fails raises 70 and deletes nothing.
bool hasTrash(const QString& directory);
void discardFile(const QString& path);
int discardFilesIn(const QString& directory);
// The line a delete question adds where the entries of `directory` cannot go to a trash; empty
// where they can.
QString permanentDeletionNote(const QString& directory);

// Copies a file byte for byte, keeping its permissions. An existing file at `to` is replaced
// through a temporary file in its directory; a directory or a read-only file there is not.
void copyFile(const QString& from, const QString& to);
// Moves a file: a rename within one file system, else a complete copy and only then the deletion
// of the source (a source that cannot be deleted then stays beside its copy). Replaces like copyFile.
void moveFile(const QString& from, const QString& to);
// Writes a file whole or not at all: `write` fills a temporary file in the same directory, which
// then takes the place of `path` (as copyFile replaces). `write` returns false when it failed.
void writeFile(const QString& path, const std::function<bool(QIODevice&)>& write);

// Creates one directory; its parent must exist (76). An existing entry or a refusal raises 75.
void createDirectory(const QString& path);
// Removes an empty directory; one that still holds entries, or the working directory, raises 75, a
// missing one 76.
void removeDirectory(const QString& path);

} // namespace LocalFiles
