#include "platform/TempDirectory.h"

#include "platform/Directories.h"
#include "platform/Settings.h"
#include "platform/SystemUtils.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

QString gTempDir;

namespace TempDirectory {
namespace {
QString withSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString userDirName() {
    return QStringLiteral("corvala-%1").arg(::getuid());
}
} // namespace

bool ensurePrivate(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (!QDir().mkpath(QFileInfo(clean).absolutePath()) || ::mkdir(native.constData(), 0700) != 0)
            return false;
        if (::lstat(native.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0777) != 0700)
        return ::chmod(native.constData(), 0700) == 0;
    return true;
}

QString settle() {
    const QString saved = Settings::Keys::TempDir.read();
    if (!saved.isEmpty())
        return saved;

    const QString system = DoTempCall().trimmed();
    QString chosen;
    QString made = QStringLiteral("NO");
    if (!system.isEmpty() && !system.contains(QLatin1Char(' '))) {
        chosen = withSlash(system) + userDirName() + QLatin1Char('/');
        if (!ensurePrivate(chosen))
            chosen.clear();
    }
    if (chosen.isEmpty()) {
        // No usable space-free system path: a directory of ours in the per-user data directory.
        const QString fallback = Directories::dataDir() + QStringLiteral("/temp/");
        const bool existed = QFileInfo::exists(fallback);
        if (ensurePrivate(fallback)) {
            chosen = fallback;
            made = existed ? QStringLiteral("NO") : QStringLiteral("YES");
        }
    }
    Settings::Keys::TempDir.write(chosen);
    Settings::Keys::MadeDir.write(made);
    return chosen;
}

} // namespace TempDirectory
