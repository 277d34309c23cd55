#pragma once

#include "platform/Operation.h"
#include "remote/FtpCommand.h"
#include "remote/ServerIdentity.h"

#include <QString>
#include <functional>

class Inet;

// An operation of FTP commands on one control: refused while another operation uses the control
// (35764), and cancelled with the control's command when the operation is cancelled.
class InetOperation : public Operation {
public:
    explicit InetOperation(Inet& inet);
    // The same, where the operation also drives other controls: `alsoOnCancel` stops their work
    // when the operation is cancelled.
    InetOperation(Inet& inet, std::function<void()> alsoOnCancel);

    Inet& inet() const { return m_inet; }

    // Executes the command and waits until it has ended. Raises 35754 when the connect or login
    // failed; a server's refusal is left to the control's state 11 and ResponseCode. A connect that
    // stopped at a server's identity asks the user here, on the window's thread, and runs again
    // pinned to what the user trusted.
    void run(const FtpCommand& command);
    // Lists the path and returns the whole listing, however long. `ownIdentity`: see
    // FtpCommand::ownIdentity.
    QString list(const QString& path, bool ownIdentity = false);
    // The whole listing of the last list command.
    QString fetchListing();

    // Asks about an identity that a connect of this operation's control, or of a copy of it that the
    // operation drives, stopped at; what the user decides applies to this control, which the copies
    // follow. True when the command should run again.
    bool settle(const UnsettledIdentity& unsettled);

private:
    Inet& m_inet;
};
