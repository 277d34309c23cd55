#pragma once

#include <QString>

class AppError;
class Inet;

// What a connect of either window shares: the default server's credentials and the failure report.
namespace ConnectReport {

// The default server's login and password go to the default server only: they fill an empty login
// or password when the host is empty (and so becomes DefServer) or names DefServer.
void fillFromDefaultServer(QString& host, QString& login, QString& pass);

// "Unable to connect." for a failed login (35754), with the control's cause of the failure on a
// line of its own (see Inet::ConnectCause), else the report naming DoHeaderGrab.
void report(const AppError& error, const QString& host, const Inet& inet);

// The box of the control's state 11 (a transmission error): "Error code … with description …",
// except for code 87, which the control uses for an error it does not report, and while the running
// operation reports the control's errors (or its broken-off transfers) itself.
void reportTransmissionError(const Inet& inet);
// The control's last error as that box words it.
QString transmissionError(const Inet& inet);

} // namespace ConnectReport
