#pragma once

#include "platform/FilePattern.h"
#include "platform/LocalDirectory.h"

#include <QSet>
#include <QStringList>
#include <functional>

// The walk of the sub-directory search: a directory and every directory below it, depth first, in
// the order the directory list shows them walked from its last entry to its first, each directory's
// matching files (in the file list's order) after those of every directory below it.
//
// Each real directory is walked once, however many links lead to it, so a tree whose links form a
// cycle ends. A directory that cannot be read counts as empty.
class SubdirWalk {
public:
    // Called once for every directory with matching files, with the directory's path and the names.
    using Found = std::function<void(const QString& directory, const QStringList& names)>;
    // Called on entering every directory, with its path; false stops the walk there. It may throw,
    // which ends the walk at once.
    using Entering = std::function<bool(const QString& directory)>;

    SubdirWalk(const FilePattern& pattern, Found found, Entering entering);

    // Walks `start`; true when `entering` stopped it. A stop ends the walk with what was found so
    // far: nothing more is entered or listed.
    bool run(const QString& start);

private:
    bool dive(const QString& directory);

    const FilePattern& m_pattern;
    Found m_found;
    Entering m_entering;
    QSet<std::pair<quint64, quint64>> m_walked; // device and inode
};
