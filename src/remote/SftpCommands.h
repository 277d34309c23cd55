#pragma once

#include <QByteArray>

// libcurl's SFTP quote commands ("rm", "mkdir", "rename"), which libcurl turns into SFTP
// requests itself. Each path goes in double quotes with '"' and '\' escaped, the one form in which
// libcurl takes a path as it is: spaces included, and a leading "/~/" not read as the home directory.
// The paths hold no control bytes (refused before).
namespace SftpCommands {

QByteArray quotedPath(const QByteArray& path);
QByteArray remove(const QByteArray& path);
QByteArray makeDirectory(const QByteArray& path);
QByteArray rename(const QByteArray& from, const QByteArray& to);

} // namespace SftpCommands
