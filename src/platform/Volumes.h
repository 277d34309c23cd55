#pragma once

#include <QList>
#include <QString>

// The drives of the drive list: the mounted volumes a user keeps files on.
namespace Volumes {

struct Volume {
    QString rootPath; // the mount point
    QString label;    // the volume's name, empty when it has none
};

// Mounted volumes, the root volume first and the rest by mount point, pseudo file systems left out;
// the volume that holds `currentPath` is always listed.
QList<Volume> local(const QString& currentPath);

// True for file systems that hold no user files: kernel and system file systems (proc, sysfs,
// cgroups, devices...), tmpfs the system mounts under /dev, /run, /sys and /proc, overlay and
// squashfs images. The root volume is never a pseudo file system, whatever its type.
bool isPseudo(const QString& fileSystemType, const QString& rootPath);

// The mount point of the volume that holds `path` ("/" when nothing else does).
QString rootOf(const QString& path);

} // namespace Volumes
