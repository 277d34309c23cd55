#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QUrl;

// Starts the programs of the desktop: the web browser for an address and a program by its path.
// Every start goes through this interface, so that tests record starts instead of making them.
class Launcher {
public:
    enum class Result {
        Started,
        NoProgram, // nothing on this desktop opens such an address
        Failed,    // a program was there but did not start
    };

    virtual ~Launcher() = default;

    // Opens an address in the program the desktop associates with it.
    virtual Result openUrl(const QUrl& url) = 0;
    // Starts a program without waiting for it to end.
    virtual Result startDetached(const QString& program, const QStringList& arguments) = 0;
};

// The program's launcher: the desktop's unless another one was installed.
Launcher& launcher();
// Installs another implementation (tests); returns the previous one.
std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> replacement);
