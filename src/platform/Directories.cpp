#include "platform/Directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Directories {
namespace {
QString fromEnvironment(const char* name) {
    return QDir::cleanPath(qEnvironmentVariable(name));
}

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

QString systemTempDir() {
    if (qEnvironmentVariableIsSet("CORVALA_TEMP_DIR"))
        return fromEnvironment("CORVALA_TEMP_DIR");
    return QDir::cleanPath(QDir::tempPath());
}

QString resourceDir() {
    if (qEnvironmentVariableIsSet("CORVALA_RESOURCE_DIR"))
        return fromEnvironment("CORVALA_RESOURCE_DIR");
    // Installed: <prefix>/bin/corvala next to <prefix>/share/corvala; else the source tree's resources.
    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/corvala"));
    if (QDir(installed).exists())
        return installed;
    return QStringLiteral(CORVALA_SOURCE_RESOURCES);
}

QString dataFile(const QString& name) {
    return dataDir() + QLatin1Char('/') + name;
}

QString resourceFile(const QString& name) {
    const QString dir = resourceDir();
    // In the build tree, resources made at build time (the clips) lie apart from the source ones.
    if (dir == QLatin1String(CORVALA_SOURCE_RESOURCES)) {
        const QString built = QStringLiteral(CORVALA_BUILD_RESOURCES "/") + name;
        if (QFileInfo::exists(built))
            return built;
    }
    return dir + QLatin1Char('/') + name;
}

} // namespace Directories
