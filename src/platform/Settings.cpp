/*
 * Reads and writes the INI settings file through a fresh QSettings object on each call. Section
 * and key names are first resolved to their stored spelling, so writing an existing name in
 * another case updates that entry instead of adding a second one.
 */
#include "platform/Settings.h"

#include "platform/AppError.h"
#include "platform/Directories.h"

#include <QSettings>

namespace Settings {
namespace {
// The stored spelling of a name that matches `wanted` ignoring case, or `wanted` itself.
QString storedName(const QStringList& existing, const QString& wanted) {
    // When several stored names differ only in case, the first one listed wins.
    for (const QString& name : existing) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return wanted;
}
} // namespace

QString filePath() {
    return Directories::configDir() + QStringLiteral("/Corvala.ini");
}

QString read(const QString& section, const QString& key, const QString& defaultValue) {
    QSettings store(filePath(), QSettings::IniFormat);
    store.beginGroup(storedName(store.childGroups(), section));
    const QString name = storedName(store.childKeys(), key);
    // Checked with the resolved spelling, so a key stored as "DefPass" satisfies a read of
    // "defpass".
    if (!store.contains(name))
        return defaultValue;
    return store.value(name).toString();
}

void write(const QString& section, const QString& key, const QString& value) {
    QSettings store(filePath(), QSettings::IniFormat);
    store.beginGroup(storedName(store.childGroups(), section));
    store.setValue(storedName(store.childKeys(), key), value);
    store.endGroup();
    // sync writes the file at once rather than when the QSettings object is destroyed.
    store.sync();
}

void writeNumber(const QString& section, const QString& key, double value) {
    // Keeps ten significant digits, for example 1/3 is stored as "0.3333333333".
    write(section, key, QString::number(value, 'g', 10));
}

double readNumber(const QString& section, const QString& key, double defaultValue) {
    // The default is routed through the same text form, so a missing key reads back the default
    // rounded to ten digits. Surrounding spaces are trimmed, but an empty stored text raises "Type
    // mismatch".
    const QString text = read(section, key, QString::number(defaultValue, 'g', 10)).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw AppError(ErrorNumber::TypeMismatch);
    return value;
}

bool readYes(const QString& section, const QString& key, const QString& defaultValue) {
    // Any text other than "Yes" in some case, including an empty one, reads as false.
    return read(section, key, defaultValue).compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0;
}

} // namespace Settings
