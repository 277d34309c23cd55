/*
 * Runs the Help menu's commands for the owner window. Each command is wrapped in guarded under a
 * form name and a routine name, except the About box. The About box comes from a holder whose
 * factory creates it with the owner as its parent.
 */
#include "app/help/HelpCommands.h"

#include "app/help/frmAbout.h"
#include "catalog/ReportViewer.h"
#include "platform/Dialogs.h"
#include "platform/Directories.h"
#include "platform/ErrorReport.h"
#include "platform/Launcher.h"
#include "platform/OptionValues.h"
#include "platform/Settings.h"

#include <QUrl>
#include <QWidget>

HelpCommands::HelpCommands(QWidget* owner)
    : QObject(owner), m_owner(owner), m_about([this] { return new frmAbout(m_owner); }) {}

HelpCommands::~HelpCommands() = default;

void HelpCommands::showHelp() {
    guarded(QStringLiteral("frmMain"), QStringLiteral("mnuhelp_Click"),
            [] { ReportViewer::showFile(Directories::resourceFile(QStringLiteral("help.rtf"))); });
}

void HelpCommands::StartBrowser() {
    guarded(QStringLiteral("WorkMod"), QStringLiteral("StartBrowser"), [this] {
        // The desktop's association opens the address itself: no file is written to find a browser.
        const QUrl address = QUrl::fromUserInput(Settings::Keys::HomePage.read().trimmed());
        const Launcher::Result result =
            address.isValid() ? launcher().openUrl(address) : Launcher::Result::Failed;
        // Only NoProgram and Failed get a message; any other result stays silent.
        if (result == Launcher::Result::NoProgram)
            msgBox(QStringLiteral("Could not find a browser"), MsgButtons::Ok, MsgIcon::None, QString(),
                   m_owner);
        else if (result == Launcher::Result::Failed)
            msgBox(QStringLiteral("Web Page not Opened"), MsgButtons::Ok, MsgIcon::None, QString(), m_owner);
    });
}

void HelpCommands::showContactInfo() {
    guarded(QStringLiteral("frmMain"), QStringLiteral("mnuContact_Click"), [this] {
        msgBox(appTitle() + QStringLiteral(" was written by ") + Settings::Keys::Author.read() +
                   QStringLiteral(".\n\nWeb site: ") + Settings::Keys::WebSite.read() +
                   QStringLiteral("\nQuestions, help and suggestions: ") +
                   OptionValues::supportEmail(),
               MsgButtons::Ok, MsgIcon::Information, QString(), m_owner);
    });
}

void HelpCommands::showAbout() {
    // Showing, raising and activating bring the box the holder returns to the front.
    frmAbout* box = m_about.get();
    box->show();
    box->raise();
    box->activateWindow();
}
