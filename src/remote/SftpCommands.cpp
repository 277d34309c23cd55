/*
 * Builds libcurl's SFTP quote commands, with every path quoted by quotedPath.
 */
#include "remote/SftpCommands.h"

namespace SftpCommands {

// Escapes each '"' and '\' with a backslash inside double quotes: a"b\c becomes "a\"b\\c".
QByteArray quotedPath(const QByteArray& path) {
    QByteArray quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

QByteArray remove(const QByteArray& path) {
    return "rm " + quotedPath(path);
}

QByteArray makeDirectory(const QByteArray& path) {
    return "mkdir " + quotedPath(path);
}

QByteArray rename(const QByteArray& from, const QByteArray& to) {
    return "rename " + quotedPath(from) + ' ' + quotedPath(to);
}

} // namespace SftpCommands
