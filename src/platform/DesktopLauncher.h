#pragma once

#include "platform/Launcher.h"

// The desktop's own launcher: QDesktopServices for addresses, QProcess for programs.
class DesktopLauncher : public Launcher {
public:
    Result openUrl(const QUrl& url) override;
    Result startDetached(const QString& program, const QStringList& arguments) override;
};
