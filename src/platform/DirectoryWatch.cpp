/*
 * Watches one directory at a time and turns each burst of file-system notices into one changed
 * signal, sent by a single-shot timer that the first notice starts.
 */
#include "platform/DirectoryWatch.h"

#include <QFileSystemWatcher>

DirectoryWatch::DirectoryWatch(QObject* parent) : QObject(parent) {
    m_pause.setSingleShot(true);
    m_pause.setInterval(kMergePause);
    connect(&m_pause, &QTimer::timeout, this, &DirectoryWatch::changed);
}

void DirectoryWatch::setDirectory(const QString& directory) {
    // Returns early only while the same directory is still in the watcher's list; the same
    // directory that dropped out of it is added again.
    if (directory == m_directory && (!m_watcher || m_watcher->directories().contains(directory)))
        return;
    if (m_watcher && !m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    // A pending notice belongs to the old directory and is dropped.
    m_pause.stop();
    m_directory = directory;
    if (directory.isEmpty())
        return;
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            // Notices during the pause do not restart it, so the signal comes kMergePause after
            // the first notice even while changes keep coming.
            if (!m_pause.isActive())
                m_pause.start();
        });
    }
    // A directory that cannot be watched (gone, or the system's watches used up) is only not followed.
    m_watcher->addPath(directory);
}
