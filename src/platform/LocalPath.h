#pragma once

#include <QString>

// Paths on the local disk. Every local directory and name is joined by `join` and nothing else.
namespace LocalPath {

// The absolute, clean form of a path: relative paths are taken from the current working directory,
// "." and ".." segments resolved, no trailing "/" except for "/" itself. An empty path is the
// current working directory.
QString normalised(const QString& path);

// The directory, a "/" unless it already ends with one (the root), and the name.
QString join(const QString& dir, const QString& name);

// The directory above a normalised path; the root stays the root. /photos/sub -> /photos, /photos -> /.
QString parent(const QString& path);

// The last segment of a normalised path: /photos/sub -> sub; the root gives "/".
QString name(const QString& path);

} // namespace LocalPath
