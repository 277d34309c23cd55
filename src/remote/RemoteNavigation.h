#pragma once

#include <QString>

class InetOperation;

// Moving through the server's directories from a directory box's text, shared by the main window
// and the transfer window. Both leave the listing of the new directory in `listing`.
namespace RemoteNavigation {

// Opens a directory entry of the list shown for `dir`: "./" and "../" are taken from the session's
// own directory. Returns the new directory text.
QString enter(InetOperation& operation, const QString& dir, const QString& entry, QString& listing);

// The directory above `dir`. The box holds a path relative to the session's directory; moving the
// session up as well would make that path point elsewhere whenever the login directory is not the
// server's root, so the session itself moves up only from the top of the box's path. Returns the
// new directory text.
QString up(InetOperation& operation, const QString& dir, QString& listing);

} // namespace RemoteNavigation
