#pragma once

#include "platform/FilePattern.h"

#include <QStringList>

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

// The order of the lists: without regard to case, names equal but for case in a fixed order.
bool caseBlindLess(const QString& a, const QString& b);

} // namespace LocalDirectory
