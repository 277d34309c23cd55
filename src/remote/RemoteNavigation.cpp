/*
 * Moves the directory box's path into or out of a directory, lists the new one through the given
 * operation, and returns the new path for the box.
 */
#include "remote/RemoteNavigation.h"

#include "remote/InetOperation.h"
#include "remote/RemotePath.h"

namespace RemoteNavigation {

QString enter(InetOperation& operation, const QString& dir, const QString& entry, QString& listing) {
    // These two are joined to an empty directory, so the path is the entry itself, which the
    // server takes relative to the session's directory.
    const bool fromSession = entry == QStringLiteral("../") || entry == QStringLiteral("./");
    const QString path = RemotePath::join(fromSession ? QString() : dir, entry);
    listing = operation.list(path);
    return path;
}

QString up(InetOperation& operation, const QString& dir, QString& listing) {
    // Only an empty box path moves the session up with CDUP; parent("") is "", so the listing is
    // then of the session's new directory.
    if (dir.isEmpty())
        operation.run(FtpCommand::cdup());
    const QString parent = RemotePath::parent(dir);
    // Read whole: a long directory is never cut after "Up".
    listing = operation.list(parent);
    return parent;
}

} // namespace RemoteNavigation
