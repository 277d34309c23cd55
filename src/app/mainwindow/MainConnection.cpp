// The main window's FTP connection: connect, the default connect, and the control's progress.
#include "app/mainwindow/frmMain.h"

#include "app/mainwindow/ConnectionIndicator.h"
#include "app/mainwindow/SecurityIndicator.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/OptionValues.h"
#include "platform/Settings.h"
#include "platform/Wait.h"
#include "remote/ConnectReport.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/ServerIdentityText.h"
#include "remote/StateTexts.h"
#include "remote/TrustStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <iterator>

namespace {
const QString kModule = QStringLiteral("frmMain");
// The request timeout given to the control before each connect's listing.
constexpr int kConnectTimeout = 60;
} // namespace

void frmMain::CheckForDefaultConnect() {
    guarded(kModule, QStringLiteral("CheckForDefaultConnect"), [this] {
        // An empty ConnectOnDefault setting turns the default connect off. Otherwise the window is
        // shown and painted before the connect starts.
        if (Settings::Keys::ConnectOnDefault.read().isEmpty())
            return;
        show();
        Wait::letEventsRun();
        repaint();
        // "Yes" makes DoHeaderGrab take the initial directory from the DefInitDir setting. The
        // other strings are filled from the default server.
        QString host, login, pass, dir, useDefault = QStringLiteral("Yes");
        DoHeaderGrab(host, login, pass, dir, useDefault);
    });
}

void frmMain::DoHeaderGrab(QString& remHost, QString& logId, QString& pass, QString& initDir,
                           QString& useDefault) {
    try {
        setCursor(Qt::WaitCursor);
        // Refused while another operation uses the control, before anything on it changes.
        InetOperation operation(*m_inet);
        // Host, login and password are overwritten from the default server, whatever the caller
        // passed in.
        ConnectReport::fillFromDefaultServer(remHost, logId, pass);
        if (useDefault.compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0)
            initDir = Settings::Keys::DefInitDir.read();

        // The port of the settings, unless the address carries its own.
        m_inet->setAccessType(1);
        m_inet->setRequestTimeout(kConnectTimeout);
        m_inet->setRemotePort(OptionValues::storedPort());
        m_inet->setProtocol(2);
        m_inet->setRemoteHost(remHost);
        m_inet->setUserName(logId);
        m_inet->setPassword(pass);

        // The list command connects and reads initDir in one step. The directory box is set only
        // after it succeeds. DoLV then empties the listing string.
        operation.run(FtpCommand::list(initDir));
        txtDir->setText(initDir);
        QString listing = operation.fetchListing();
        DoLV(listing);
        lblServer->setText(QStringLiteral("Server = ") + remHost);
    } catch (const OperationCancelled&) {
        // A disconnect, a newer connect or the end of the program took over: nothing to show.
        setCursor(Qt::ArrowCursor);
    } catch (...) {
        // Any failure other than cancellation becomes an AppError and is reported together with
        // the host and the control.
        const AppError error = toAppError(std::current_exception());
        setCursor(Qt::ArrowCursor);
        ConnectReport::report(error, remHost, *m_inet);
    }
}

// Each state change updates the status panel, the lock and the connection indicator. States 11 and
// 12 restore the arrow cursor left by a connect, and 11 also reports a transmission error.
void frmMain::onStateChanged(int state) {
    guarded(kModule, QStringLiteral("Inet1_StateChanged"), [this, state] {
        // Only states that have a text change the panel; for the others it keeps what it shows.
        if (const std::optional<QString> text = statePanelText(state, QStringLiteral("Sending Request ...")))
            sbPanel1->setText(*text);
        // The lock is redrawn on every state change, so it follows connects and disconnects.
        showSecurity();
        switch (state) {
        case 3:
            setIndicator(Indicator::Connecting);
            break;
        case 4:
            setIndicator(Indicator::Connected);
            break;
        case 9:
            setIndicator(Indicator::Disconnecting);
            break;
        case 10:
            setIndicator(Indicator::NotConnected);
            break;
        case 11:
            ConnectReport::reportTransmissionError(*m_inet);
            setCursor(Qt::ArrowCursor);
            break;
        case 12:
            setCursor(Qt::ArrowCursor);
            break;
        default:
            break;
        }
    });
}

void frmMain::showSecurity() {
    const std::optional<ServerIdentity> identity = m_inet->SessionIdentity();
    QString vouch;
    // Without a session identity the vouch text stays empty. An empty verifiedBy means the user
    // trusted the server themselves.
    if (identity)
        vouch = identity->verifiedBy.isEmpty() ? QStringLiteral("Trusted by you")
                                               : QStringLiteral("Verified by ") + identity->verifiedBy;
    imgLock->showSecurity(m_inet->Encryption(), m_inet->Encrypted(), vouch);
}

void frmMain::showConnectionSecurity() {
    guarded(kModule, QStringLiteral("imgLock_Click"), [this] {
        const QString encryption = m_inet->Encryption();
        // An empty encryption text is taken to mean there is no session.
        if (encryption.isEmpty()) {
            msgBox(QStringLiteral("Not connected: there is no session to show."), MsgButtons::Ok,
                   MsgIcon::Information, QStringLiteral("Connection security"), this);
            return;
        }
        const std::optional<ServerIdentity> identity = m_inet->SessionIdentity();
        std::optional<TrustStore::Entry> stored;
        // The stored entry is found by the identity's kind, host and port, so the details can show
        // what is kept.
        if (identity)
            stored = TrustStore::forKind(identity->kind).find(identity->host, identity->port);
        const IdentityQuestion details = ServerIdentityText::sessionDetails(encryption, identity, stored);
        // Only the Remove answer, with a known identity, goes on to the forget confirmation.
        if (dialogs().askServerIdentity(details, this) != IdentityAnswer::Remove || !identity)
            return;
        if (msgBox(ServerIdentityText::forgetConfirmation(*identity), MsgButtons::YesNo, MsgIcon::Question,
                   QStringLiteral("Connection security"), this) != MsgAnswer::Yes)
            return;
        QString error;
        // On failure the message is shown, and the lock is still redrawn afterwards.
        if (!m_inet->forgetIdentity(*identity, &error))
            msgBox(QStringLiteral("The stored trust could not be removed: ") + error, MsgButtons::Ok,
                   MsgIcon::Exclamation, {}, this);
        // The session ends with its trust: the next command connects, and asks, anew.
        showSecurity();
    });
}
