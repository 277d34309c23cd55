/*
 * Resolves where the program keeps its files. Each directory comes from its CORVALA_* environment
 * variable when set; otherwise it is a standard writable location with "/Corvala" appended, or,
 * for resources, a directory beside the program's own. Config and data directories are made on
 * every call. The cache directory is made private to its owner only when missing, and the temp and
 * resource paths are never made. Each dataFile call goes through dataDir, so it makes the data
 * directory as well.
 */
#include "platform/Directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace Directories {
namespace {
// cleanPath drops a trailing separator and resolves "." and ".." parts, so "/tmp/x/" gives
// "/tmp/x".
QString fromEnvironment(const char* name) {
    return QDir::cleanPath(qEnvironmentVariable(name));
}

// The result of mkpath is not checked; the path is returned whether or not it could be made.
QString ensured(const QString& path) {
    QDir().mkpath(path);
    return path;
}
} // namespace

QString configDir() {
    if (qEnvironmentVariableIsSet("CORVALA_CONFIG_DIR"))
        return ensured(fromEnvironment("CORVALA_CONFIG_DIR"));
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Corvala"));
}

QString dataDir() {
    if (qEnvironmentVariableIsSet("CORVALA_DATA_DIR"))
        return ensured(fromEnvironment("CORVALA_DATA_DIR"));
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                   QStringLiteral("/Corvala"));
}

QString cacheDir() {
    const QString path = qEnvironmentVariableIsSet("CORVALA_CACHE_DIR")
                             ? fromEnvironment("CORVALA_CACHE_DIR")
                             : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                   QStringLiteral("/Corvala");
    // Permissions are set only when this call made the directory; an existing one keeps its own.
    if (!QDir(path).exists() && QDir().mkpath(path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString systemTempDir() {
    if (qEnvironmentVariableIsSet("CORVALA_TEMP_DIR"))
        return fromEnvironment("CORVALA_TEMP_DIR");
    return QDir::cleanPath(QDir::tempPath());
}

QString resourceDir() {
    if (qEnvironmentVariableIsSet("CORVALA_RESOURCE_DIR"))
        return fromEnvironment("CORVALA_RESOURCE_DIR");
    // <prefix>/bin/corvala beside <prefix>/share/corvala; the build tree has the same layout.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/corvala"));
}

QString dataFile(const QString& name) {
    return dataDir() + QLatin1Char('/') + name;
}

QString resourceFile(const QString& name) {
    return resourceDir() + QLatin1Char('/') + name;
}

} // namespace Directories
