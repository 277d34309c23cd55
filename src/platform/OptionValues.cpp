#include "platform/OptionValues.h"

#include "platform/AppError.h"
#include "platform/Settings.h"

#include <QLocale>
#include <cmath>

namespace OptionValues {
namespace {
bool toNumber(const QString& text, double* value) {
    bool ok = false;
    *value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(*value);
}

int toWhole(const QString& text, double lowest, double highest) {
    const double value = number(text);
    // Half to even, as the conversion the settings were first written with.
    const double whole = std::nearbyint(value);
    if (whole < lowest || whole > highest)
        throw AppError(ErrorNumber::Overflow);
    return int(whole);
}
} // namespace

double number(const QString& text) {
    double value = 0;
    if (!toNumber(text, &value))
        throw AppError(ErrorNumber::TypeMismatch);
    return value;
}

bool isNumeric(const QString& text) {
    double value = 0;
    return toNumber(text, &value);
}

int toTimeout(const QString& text) {
    return toWhole(text, -32768, 32767);
}

int toPort(const QString& text) {
    return toWhole(text, 1, 65535);
}

int storedPort() {
    constexpr int kFtpPort = 21;
    try {
        return toPort(Settings::Keys::DefRemPort.read());
    } catch (const AppError&) {
        return kFtpPort;
    }
}

int transferConnections() {
    constexpr int kDefault = 4;
    bool ok = false;
    const int count = Settings::Keys::TransferConnections.read().trimmed().toInt(&ok);
    return ok && count >= 1 && count <= kMostTransferConnections ? count : kDefault;
}

int thumbnailConnections() {
    // With the main control, within what servers commonly allow one address (often 8 to 10): each
    // photo costs its connection three round trips (EPSV, the data connection, the final reply), so
    // on a slow line the connections side by side are what fills a directory in seconds. Those a
    // server refuses drop out (see ThumbnailFiller).
    constexpr int kDefault = 8;
    constexpr int kMost = 16;
    bool ok = false;
    const int count = Settings::Keys::ThumbnailConnections.read().trimmed().toInt(&ok);
    return ok && count >= 1 && count <= kMost ? count : kDefault;
}

qint64 thumbnailCacheBytes() {
    constexpr qint64 kMegabyte = 1024 * 1024;
    constexpr qint64 kDefault = 200;
    bool ok = false;
    const qint64 megabytes = Settings::Keys::ThumbnailCacheMB.read().trimmed().toLongLong(&ok);
    return (ok && megabytes >= 0 && megabytes < (qint64(1) << 40) ? megabytes : kDefault) * kMegabyte;
}

QString supportEmail() {
    return Settings::Keys::SupportEmail.read();
}

} // namespace OptionValues
