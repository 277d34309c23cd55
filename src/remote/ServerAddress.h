#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Where to connect: the host of the control's RemoteHost, which may carry its own port ("host:port",
// "[v6address]:port"); without one the control's RemotePort applies.
struct ServerAddress {
    QString host; // without brackets
    int port = 21;

    // Nothing for an empty host, a bad port, or characters that do not belong in a host name.
    static std::optional<ServerAddress> parse(const QString& remoteHost, int defaultPort);

    // The authority part of an ftp:// URL: host (IPv6 in brackets) and port.
    QByteArray urlAuthority() const;
};
