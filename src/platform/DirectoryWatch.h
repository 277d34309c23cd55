#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;

// Tells when the entries of one directory change on disk. A burst of changes (a copy of a thousand
// files) is merged into a few notices: the first change starts a pause of kMergePause, the changes
// during it wait for its end, and one notice then covers them all.
class DirectoryWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kMergePause = 300; // ms

    explicit DirectoryWatch(QObject* parent = nullptr);

    // Watches `directory` from now on, no longer the one before; "" watches nothing.
    void setDirectory(const QString& directory);
    QString directory() const { return m_directory; }

Q_SIGNALS:
    void changed();

private:
    QFileSystemWatcher* m_watcher = nullptr; // made on the first directory
    QTimer m_pause;
    QString m_directory;
};
