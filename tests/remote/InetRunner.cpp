/*
 * Wraps an Inet for the tests. The constructor's connection appends every reported state to a
 * list. run executes one command and waits until the control stops executing. list then reads the
 * whole listing chunk by chunk.
 */
#include "InetRunner.h"

#include "FtpServer.h"
#include "SshServer.h"
#include "platform/Wait.h"

#include <QStringList>

InetRunner::InetRunner(Inet& inet) : m_inet(inet) {
    QObject::connect(&inet, &Inet::StateChanged, &inet, [this](int state) { m_states.append(state); });
}

void InetRunner::connectTo(const FtpServer& server) {
    m_inet.setAccessType(1);
    m_inet.setRequestTimeout(30);
    m_inet.setRemotePort(21); // the address carries the real port
    m_inet.setProtocol(2);
    m_inet.setRemoteHost(server.address());
    m_inet.setUserName(server.user());
    m_inet.setPassword(server.password());
}

void InetRunner::connectTo(const SshServer& server) {
    m_inet.setRequestTimeout(30);
    m_inet.setRemoteHost(server.address());
    m_inet.setUserName(server.user());
    m_inet.setPassword(server.password());
}

QList<int> InetRunner::run(const FtpCommand& command) {
    const qsizetype before = m_states.size();
    m_inet.Execute(command);
    Wait::whileTrue([this] { return m_inet.StillExecuting(); });
    // Returns only the states appended since the count taken before Execute: with 4 already
    // recorded and 4 new, mid(4) returns the 4 new ones.
    return m_states.mid(before);
}

QString InetRunner::list(const QString& path, int piece) {
    run(FtpCommand::list(path));
    QString listing;
    for (QString chunk = m_inet.GetChunk(piece); !chunk.isEmpty(); chunk = m_inet.GetChunk(piece))
        listing += chunk;
    return listing;
}

QStringList InetRunner::sortedLines(const QString& listing) {
    QStringList lines = listing.split(QStringLiteral("\r\n"));
    // A listing ending in CR LF splits into a trailing empty element, which is dropped here.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines.sort();
    return lines;
}
