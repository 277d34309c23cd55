#include "platform/Directories.h"

#include <QCoreApplication>
#include <QDir>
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
