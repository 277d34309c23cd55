/*
 * Redirects HOME, XDG_DATA_HOME and the four CORVALA_*_DIR variables into a QTemporaryDir for the
 * object's lifetime, and builds every path it returns from that directory. The constructor saves
 * the two desktop variables before overwriting them, and the destructor restores those two and
 * unsets the other four.
 */
#include "Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char* const kVariables[] = {"CORVALA_CONFIG_DIR", "CORVALA_DATA_DIR", "CORVALA_TEMP_DIR",
                                  "CORVALA_CACHE_DIR"};
}

// An unset variable reads here as a null array, and in that case the destructor's restore unsets
// the variable rather than setting it empty.
Sandbox::Sandbox() : m_home(qgetenv("HOME")), m_desktopData(qgetenv("XDG_DATA_HOME")) {
    qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", desktopDataDir().toLocal8Bit());
    // Creating the desktop data directory also creates the home directory above it; the config,
    // data and cache directories are only pointed at, not created.
    QDir().mkpath(desktopDataDir());
    qputenv("CORVALA_CONFIG_DIR", configDir().toLocal8Bit());
    qputenv("CORVALA_DATA_DIR", dataDir().toLocal8Bit());
    qputenv("CORVALA_TEMP_DIR", tempDir().toLocal8Bit());
    qputenv("CORVALA_CACHE_DIR", m_dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    QDir().mkpath(tempDir());
}

Sandbox::~Sandbox() {
    // These four are only unset, never put back to a value they may have had before.
    for (const char* name : kVariables)
        qunsetenv(name);
    const auto restore = [](const char* name, const QByteArray& value) {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    };
    restore("HOME", m_home);
    restore("XDG_DATA_HOME", m_desktopData);
}

QString Sandbox::configDir() const {
    return m_dir.filePath(QStringLiteral("config"));
}

QString Sandbox::dataDir() const {
    return m_dir.filePath(QStringLiteral("data"));
}

QString Sandbox::tempDir() const {
    return m_dir.filePath(QStringLiteral("tmp"));
}

QString Sandbox::desktopDataDir() const {
    return m_dir.filePath(QStringLiteral("home/.local/share"));
}

QString Sandbox::makeDir(const QString& name) const {
    const QString path = m_dir.filePath(name);
    // Whatever is already under that name is removed first, so the returned directory is always
    // empty.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString Sandbox::writeFile(const QString& relativePath, const QByteArray& content) const {
    const QString path = m_dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}
