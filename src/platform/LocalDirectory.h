#pragma once

#include "platform/FilePattern.h"

#include <QStringList>
#include <optional>
#include <sys/types.h>

// Reading a local directory the way the drive, directory and file lists show it: entries whose
// names begin with "." are hidden, names are sorted without regard to case.
namespace LocalDirectory {

// Raises 68 "Device unavailable" unless `path` is a directory that exists and can be read: a volume
// that vanished or a directory removed behind the program's back.
void requireReady(const QString& path);

// Names of the sub-directories of `path` (links to directories included).
QStringList subDirectories(const QString& path);

// Names of the files of `path` that match `pattern` (links to files included).
QStringList files(const QString& path, const FilePattern& pattern);

// What one reading of a directory found. The identity (device and inode of the directory itself,
// after links) tells a directory reached twice through a link; it is empty when the directory could
// not be opened, and so are the lists.
struct Contents {
    QStringList subDirectories;
    QStringList files;
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
    std::optional<Identity> identity;
};

// Both lists of `path` in one pass over the directory (the file names those matching `pattern`),
// each sorted as above. A directory that cannot be read gives empty lists, without an error.
Contents read(const QString& path, const FilePattern& pattern);

// The order of the lists: without regard to case, names equal but for case in a fixed order.
bool caseBlindLess(const QString& a, const QString& b);

} // namespace LocalDirectory
