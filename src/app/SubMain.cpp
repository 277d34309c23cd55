/*
 * Starts the program in two stages. A console-only application first answers --help, --version and
 * bad options. Only then, and only when a display is present, is the GUI application built and the
 * command line parsed again; the splash shows, the platform is checked, the temporary directory is
 * settled and the main window opens. Under --self-test the main window is closed from the event
 * loop as soon as the loop starts, and the resource check then decides the exit code.
 */
#include "app/SubMain.h"

#include "app/SelfTest.h"
#include "app/mainwindow/MainCaption.h"
#include "app/mainwindow/frmMain.h"
#include "app/splash/frmSplash.h"
#include "platform/CommandIcons.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/SystemUtils.h"
#include "platform/TempDirectory.h"
#include "profiles/DemoProfile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace {
bool haveDisplay() {
    // Any explicitly chosen Qt platform plugin counts as a display, so a run with the offscreen
    // plugin passes without an X or Wayland server.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    return !platform.isEmpty() || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// Each stage builds one of these, so the console check and the GUI start see the same set of
// options.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption selfTest{QStringLiteral("self-test"),
                                QStringLiteral("Show the main window, then quit (used to test start-up).")};
    QCommandLineOption demoProfile{
        QStringLiteral("demo-profile"),
        QStringLiteral(
            "Save the profile \"Demo server\" for the demo FTP server at <host:port>, then start."),
        QStringLiteral("host:port")};

    CommandLine() {
        parser.setApplicationDescription(
            QStringLiteral("Browse FTP servers and their photos, copy files, catalogue and view photos."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(selfTest);
        parser.addOption(demoProfile);
    }
};

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Corvala"));
    QCoreApplication::setApplicationVersion(versionText());
}

// --help, --version and bad options need no window: they answer without a display (over ssh, in a
// packaging script). Returns false when the program should go on to start its windows.
bool answeredWithoutDisplay(int argc, char** argv, int* exitCode) {
    // This QCoreApplication is destroyed on return, before runCorvala makes its QApplication; Qt
    // allows only one application object at a time.
    QCoreApplication app(argc, argv);
    nameApplication();
    CommandLine line;
    // parse() is used rather than process(), so a bad option comes back here as an error instead
    // of ending the program; the error goes to stderr with exit code 1.
    if (!line.parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(line.parser.errorText()));
        *exitCode = 1;
        return true;
    }
    if (line.parser.isSet(QStringLiteral("help")) || line.parser.isSet(QStringLiteral("version"))) {
        line.parser.process(app); // prints and exits
        *exitCode = 0;
        return true;
    }
    return false;
}
} // namespace

int runCorvala(int argc, char** argv) {
    if (int exitCode = 0; answeredWithoutDisplay(argc, argv, &exitCode))
        return exitCode;
    if (!haveDisplay()) {
        std::fprintf(stderr, "Corvala needs a display; without one, start it as: xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    QApplication app(argc, argv);
    nameApplication();
    // Every window's icon unless it names its own; the desktop entry's name ties the running program
    // to its menu entry and icon (the Wayland application id).
    QApplication::setWindowIcon(commandIcon(CommandIcon::Application));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.corvala.Corvala"));

    CommandLine line;
    QCommandLineParser& parser = line.parser;
    const QCommandLineOption& selfTest = line.selfTest;
    const QCommandLineOption& demoProfile = line.demoProfile;
    parser.process(app);
    if (parser.isSet(demoProfile)) {
        guarded(QStringLiteral("SubMain"), QStringLiteral("main"),
                [&] { DemoProfile::save(parser.value(demoProfile)); });
    }

    auto* splash = new frmSplash;
    splash->show();
    // Lets the splash paint before the slower start-up steps hold up the event loop.
    QApplication::processEvents();

    if (!platformSupported() || GetOS().isEmpty()) {
        msgBox(QStringLiteral("This program requires Windows 95/98 or NT4"), MsgButtons::Ok, MsgIcon::None,
               QStringLiteral("Program Exiting ..."));
        // Under --self-test the refusal ends at once with exit code 1, instead of waiting in the
        // event loop.
        return parser.isSet(selfTest) ? 1 : app.exec();
    }

    TempDirectory::settle();

    // QPointer lets the queued lambda see whether the main window was deleted before it runs.
    QPointer<frmMain> main = new frmMain;
    main->show();
    splash->close();

    if (parser.isSet(selfTest)) {
        // A zero timeout fires only once app.exec() has started the loop, so the window has been
        // shown before its closing steps run.
        QTimer::singleShot(0, main, [main] {
            if (main && main->isVisible())
                main->runClosingSteps();
        });
        const int rc = app.exec();
        std::printf("self-test: main window shown and closed\n");
        const SelfTest::Outcome resources = SelfTest::checkResources();
        std::printf("self-test: %s\n", qPrintable(resources.text));
        // A failed resource check turns any exit code into 1.
        return resources.ok ? rc : 1;
    }
    return app.exec();
}
