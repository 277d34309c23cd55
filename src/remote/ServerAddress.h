#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How the control speaks to a server, from the address's scheme.
enum class ServerScheme {
    Auto,  // a bare host: FTP that asks for TLS and uses it when the server offers it
    Ftp,   // "ftp://": plain FTP, never asks for TLS
    Ftpes, // "ftpes://": FTP with TLS required (AUTH TLS)
    Ftps,  // "ftps://": FTP in TLS from the first byte
    Sftp,  // "sftp://"
};

// Where to connect: the control's RemoteHost, which may carry a scheme ("ftpes://", "ftps://",
// "sftp://", "ftp://") and its own port ("host:port", "[v6address]:port"). Without a port, a scheme's
// own port applies (21, 990, 22); a bare host takes the control's RemotePort.
struct ServerAddress {
    ServerScheme scheme = ServerScheme::Auto;
    QString host; // without brackets
    int port = 21;

    // Nothing for an empty host, an unknown scheme, a bad port, or characters that do not belong in
    // a host name (credentials or a path included).
    static std::optional<ServerAddress> parse(const QString& remoteHost, int defaultPort);
    // The port a scheme stands for.
    static int schemePort(ServerScheme scheme, int defaultPort);

    // The authority part of a URL: host (IPv6 in brackets) and port.
    QByteArray urlAuthority() const;
    bool isSftp() const { return scheme == ServerScheme::Sftp; }
    // Whether the address asks for TLS on the FTP control connection, and whether it must have it.
    bool triesTls() const { return scheme == ServerScheme::Auto || scheme == ServerScheme::Ftpes; }
    bool requiresTls() const { return scheme == ServerScheme::Ftpes || scheme == ServerScheme::Ftps; }
};
