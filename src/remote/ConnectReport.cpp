/*
 * Shares the two steps around a connect: filling empty credentials from the stored default server
 * before it, and choosing the user's message after a failure. report picks one of three boxes from
 * the error's number and the control's state, and reportTransmissionError shows
 * transmissionError's text unless the control or the running operation has it reported another
 * way.
 */
#include "remote/ConnectReport.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/OptionValues.h"
#include "platform/SecretProtection.h"
#include "platform/Settings.h"
#include "remote/Inet.h"

namespace ConnectReport {

void fillFromDefaultServer(QString& host, QString& login, QString& pass) {
    const QString defaultServer = Settings::Keys::DefServer.read();
    // Decided from the host as given, before an empty host becomes DefServer below; case is
    // ignored, so "FTP.Example.com" counts as "ftp.example.com". An empty host counts even when
    // DefServer is empty too.
    const bool toDefaultServer = host.isEmpty() || host.compare(defaultServer, Qt::CaseInsensitive) == 0;
    if (host.isEmpty())
        host = defaultServer;
    if (login.isEmpty() && toDefaultServer)
        login = Settings::Keys::DefLogin.read();
    if (pass.isEmpty() && toDefaultServer)
        pass = unprotectSecret(Settings::Keys::DefPass.read());
}

void report(const AppError& error, const QString& host, const Inet& inet) {
    // Unsettled is tested first: that box leaves out the advice about the password, and the cause
    // is appended whether or not it is empty.
    if (error.number() == ErrorNumber::CannotConnect && inet.Unsettled()) {
        // Stopped at the server's identity: no password went out, so none can be at fault.
        msgBox(QStringLiteral("Not connected to '") + host +
                   QStringLiteral("': the server's identity was not accepted, and no password was sent.\n") +
                   inet.ConnectCause(),
               MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Unable to connect."));
    } else if (error.number() == ErrorNumber::CannotConnect) {
        QString text = QStringLiteral("Unable to connect to remote server '") + host +
                       QStringLiteral("', make sure your user name and password are correct. If you are sure "
                                      "they are correct the server may be experiencing dificulties at this "
                                      "time. You might want to keep trying.");
        // Here the cause gets a line of its own only when the control gave one.
        if (const QString cause = inet.ConnectCause(); !cause.isEmpty())
            text += QLatin1Char('\n') + cause;
        msgBox(text, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Unable to connect."));
    } else {
        msgBox(error.description() +
               QStringLiteral(" in DoHeaderGrab, main form, write this information down and email me at ") +
               OptionValues::supportEmail() + QStringLiteral(" and I will fix ti for you."));
    }
}

void reportTransmissionError(const Inet& inet) {
    constexpr int kNotReported = 87;
    // All three must hold for a box: code 87 is never shown, an operation that reports errors
    // itself is left to do so, and a cut transfer stays silent only when the operation also
    // retries cuts.
    if (inet.ResponseCode() != kNotReported && !inet.errorsReportedByOperation() &&
        !(inet.TransferCut() && inet.cutsRetriedByOperation()))
        msgBox(transmissionError(inet));
}

QString transmissionError(const Inet& inet) {
    return QStringLiteral("Error code ") + QString::number(inet.ResponseCode()) +
           QStringLiteral(" with description ") + inet.ResponseInfo();
}

} // namespace ConnectReport
