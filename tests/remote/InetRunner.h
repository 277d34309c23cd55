#pragma once

#include "remote/Inet.h"

#include <QList>
#include <QString>

class FtpServer;
class SshServer;

// Drives an Inet the way the program's windows do: execute, wait while it is still executing, read
// the listing in pieces. Records every state it reports.
class InetRunner {
public:
    explicit InetRunner(Inet& inet);

    // Points the control at the server, as a connect sets it up.
    void connectTo(const FtpServer& server);
    void connectTo(const SshServer& server);
    // Runs one command to its end; returns the states it reported, in order.
    QList<int> run(const FtpCommand& command);
    // "dir" + path, then the whole listing through pieces of `piece` characters.
    QString list(const QString& path = {}, int piece = 10000000);
    // The listing's lines, sorted (servers list in their own order).
    static QStringList sortedLines(const QString& listing);

    QList<int> states() const { return m_states; }
    void clearStates() { m_states.clear(); }

private:
    Inet& m_inet;
    QList<int> m_states;
};
