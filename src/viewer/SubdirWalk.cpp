/*
 * Walks a directory tree depth first, reporting each directory's matching files through the found
 * callback after all its sub-directories. The walk stops as soon as the entering callback refuses
 * a directory.
 */
#include "viewer/SubdirWalk.h"

#include "platform/LocalPath.h"

SubdirWalk::SubdirWalk(const FilePattern& pattern, Found found, Entering entering)
    : m_pattern(pattern), m_found(std::move(found)), m_entering(std::move(entering)) {}

bool SubdirWalk::run(const QString& start) {
    m_walked.clear();
    return dive(start);
}

bool SubdirWalk::dive(const QString& directory) {
    if (!m_entering(directory))
        return true;
    const LocalDirectory::Contents contents = LocalDirectory::read(directory, m_pattern);
    if (!contents.identity)
        return false;
    const std::pair<quint64, quint64> identity{contents.identity->device, contents.identity->inode};
    if (m_walked.contains(identity))
        return false;
    m_walked.insert(identity);

    // Sub-directories run from last to first. A stop inside any of them returns true straight up
    // the recursion, without listing this directory's files.
    for (qsizetype i = contents.subDirectories.size() - 1; i >= 0; --i) {
        if (dive(LocalPath::join(directory, contents.subDirectories.at(i))))
            return true;
    }
    if (!contents.files.isEmpty())
        m_found(directory, contents.files);
    return false;
}
