/*
 * Builds the drive list from the mounted volumes, dropping repeated mount points and pseudo file
 * systems. It then adds the volume holding the current path and the root if they are absent.
 * rootOf and isPseudo feed local, and the list comes out with "/" first and the rest ordered by
 * mount point, ignoring case.
 */
#include "platform/Volumes.h"

#include "platform/LocalDirectory.h"

#include <QSet>
#include <QStorageInfo>
#include <algorithm>

namespace Volumes {

bool isPseudo(const QString& fileSystemType, const QString& rootPath) {
    // The root is kept whatever it is mounted as, so a system running from an overlay or squashfs
    // still lists "/".
    if (rootPath == QLatin1String("/"))
        return false;
    static const QSet<QString> pseudoTypes{
        QStringLiteral("proc"),       QStringLiteral("sysfs"),       QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("cgroup"),      QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("debugfs"),     QStringLiteral("tracefs"),
        QStringLiteral("configfs"),   QStringLiteral("fusectl"),     QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),  QStringLiteral("pstore"),      QStringLiteral("bpf"),
        QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),
        QStringLiteral("nsfs"),       QStringLiteral("rpc_pipefs"),  QStringLiteral("selinuxfs"),
        QStringLiteral("overlay"),    QStringLiteral("squashfs"),    QStringLiteral("ramfs"),
    };
    const QString type = fileSystemType.toLower();
    // Types are compared in lower case; every fuse.gvfs variant counts as pseudo.
    if (pseudoTypes.contains(type) || type.startsWith(QLatin1String("fuse.gvfs")))
        return true;
    if (type == QLatin1String("tmpfs")) {
        // A tmpfs counts as pseudo only at or below these places: /run and /run/user/1000 are
        // dropped, while a tmpfs at /tmp or /runner is kept.
        for (const char* systemPlace : {"/dev", "/run", "/sys", "/proc"}) {
            const QLatin1String place(systemPlace);
            if (rootPath == place || rootPath.startsWith(place + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

QString rootOf(const QString& path) {
    const QStorageInfo storage(path);
    // An invalid path or an empty mount point gives "/", so local always has a current root to
    // list.
    if (!storage.isValid() || storage.rootPath().isEmpty())
        return QStringLiteral("/");
    return storage.rootPath();
}

QList<Volume> local(const QString& currentPath) {
    QList<Volume> volumes;
    const QString currentRoot = rootOf(currentPath);
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        const QString root = storage.rootPath();
        // A mount point that appears more than once is listed once, with the label of its first
        // entry.
        const bool listed = std::any_of(volumes.cbegin(), volumes.cend(),
                                        [&](const Volume& volume) { return volume.rootPath == root; });
        // The volume holding the current path is listed even when its type is pseudo.
        if (listed || (root != currentRoot && isPseudo(QString::fromLatin1(storage.fileSystemType()), root)))
            continue;
        volumes.append({root, storage.name()});
    }
    if (std::none_of(volumes.cbegin(), volumes.cend(),
                     [&](const Volume& volume) { return volume.rootPath == currentRoot; }))
        volumes.append({currentRoot, {}});
    if (std::none_of(volumes.cbegin(), volumes.cend(),
                     [](const Volume& volume) { return volume.rootPath == QLatin1String("/"); }))
        volumes.append({QStringLiteral("/"), {}});
    std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) {
        const bool aRoot = a.rootPath == QLatin1String("/");
        const bool bRoot = b.rootPath == QLatin1String("/");
        // "/" sorts before every other entry; other pairs fall to the case-blind order.
        if (aRoot != bRoot)
            return aRoot;
        return LocalDirectory::caseBlindLess(a.rootPath, b.rootPath);
    });
    return volumes;
}

} // namespace Volumes
