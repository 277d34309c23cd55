#include "platform/DesktopLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
// The desktop's association of addresses with programs: xdg-open, or a browser named in $BROWSER.
bool desktopCanOpenAddresses() {
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() ||
           !qEnvironmentVariableIsEmpty("BROWSER");
}
} // namespace

Launcher::Result DesktopLauncher::openUrl(const QUrl& url) {
    if (!desktopCanOpenAddresses())
        return Result::NoProgram;
    return QDesktopServices::openUrl(url) ? Result::Started : Result::Failed;
}

Launcher::Result DesktopLauncher::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments) ? Result::Started : Result::Failed;
}
