#include "platform/TempDirectory.h"

#include "platform/Directories.h"
#include "platform/Settings.h"
#include "platform/SystemUtils.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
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

// A new directory of an unpredictable name beside the usual one: the usual name was taken.
QString freshPrivate() {
    const QString system = DoTempCall().trimmed();
    const QString base = !system.isEmpty() && !system.contains(QLatin1Char(' '))
                             ? withSlash(system)
                             : Directories::dataDir() + QLatin1Char('/');
    QDir().mkpath(base);
    QByteArray name = QFile::encodeName(base + userDirName() + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(name.data())) // mode 0700
        return {};
    return withSlash(QFile::decodeName(name));
}
} // namespace

bool ensurePrivate(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        // Made again when missing, but only inside a directory that is there already.
        if (errno != ENOENT || ::mkdir(native.constData(), 0700) != 0)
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

bool writeFile(const QString& path, const QByteArray& content) {
    const QByteArray native = QFile::encodeName(path);
    // Whatever has this name (a link planted while the directory was open to others) is removed,
    // never followed; the file is then made new.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return false;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QFile file;
    const bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                         file.write(content) == content.size();
    if (!file.isOpen())
        ::close(fd);
    return written;
}

bool discard(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

QString settle() {
    const QString saved = Settings::Keys::TempDir.read();
    if (!saved.isEmpty()) {
        // Checked at every start: the system may have cleaned its temporary directory, and another
        // user may have taken the name since.
        if (ensurePrivate(saved))
            return saved;
        const QString fresh = freshPrivate();
        Settings::Keys::TempDir.write(fresh);
        return fresh;
    }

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
        QDir().mkpath(Directories::dataDir());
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
