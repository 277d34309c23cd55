/*
 * Parses what the user typed as a server (an optional scheme, a host, an optional port) into a
 * ServerAddress, and writes it back as the host and port part of a URL. parse gives nothing for an
 * unknown scheme, a bad port or a host with characters outside the allowed set. The scheme fixes
 * the port through schemePort, and a written port overrides it; under Auto the caller's default
 * port stands, and it is range-checked too.
 */
#include "remote/ServerAddress.h"

#include <algorithm>
#include <iterator>

namespace {

std::optional<int> portNumber(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    // toInt accepts "+21", so the sign is refused here; "0", "65536" and "" are refused as well.
    if (!ok || port < 1 || port > 65535 || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return port;
}

// isLetterOrNumber accepts non-ASCII letters too; ":" and "%" pass only for the IPv6 forms.
bool validHost(const QString& host, bool ipv6) {
    if (host.isEmpty())
        return false;
    for (QChar c : host) {
        const bool allowed = c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                             c == QLatin1Char('_') ||
                             (ipv6 && (c == QLatin1Char(':') || c == QLatin1Char('%')));
        if (!allowed)
            return false;
    }
    return true;
}

struct SchemeName {
    QLatin1String prefix;
    ServerScheme scheme;
};

constexpr SchemeName kSchemes[] = {
    {QLatin1String("ftp://"), ServerScheme::Ftp},
    {QLatin1String("ftpes://"), ServerScheme::Ftpes},
    {QLatin1String("ftps://"), ServerScheme::Ftps},
    {QLatin1String("sftp://"), ServerScheme::Sftp},
};

} // namespace

int ServerAddress::schemePort(ServerScheme scheme, int defaultPort) {
    switch (scheme) {
    case ServerScheme::Auto:
        return defaultPort;
    case ServerScheme::Ftp:
    case ServerScheme::Ftpes:
        return 21;
    case ServerScheme::Ftps:
        return 990;
    case ServerScheme::Sftp:
        return 22;
    }
    // Reached only for a value outside the named schemes.
    return defaultPort;
}

std::optional<ServerAddress> ServerAddress::parse(const QString& remoteHost, int defaultPort) {
    QString text = remoteHost.trimmed();
    ServerAddress address;
    if (const qsizetype separator = text.indexOf(QLatin1String("://")); separator >= 0) {
        const auto known =
            std::find_if(std::begin(kSchemes), std::end(kSchemes), [&](const SchemeName& name) {
                return text.startsWith(name.prefix, Qt::CaseInsensitive);
            });
        if (known == std::end(kSchemes))
            return std::nullopt;
        address.scheme = known->scheme;
        text = text.mid(known->prefix.size());
        if (text.endsWith(QLatin1Char('/'))) // "ftps://host/" as a browser writes it
            text.chop(1);
    }
    address.port = schemePort(address.scheme, defaultPort);
    bool ipv6 = false;
    // "[fe80::1%eth0]:2121" gives host "fe80::1%eth0" and port 2121; "[::1]x" is refused, as is
    // "[::1" without "]".
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        address.host = text.mid(1, close - 1);
        ipv6 = true;
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            const auto port = portNumber(rest.mid(1));
            if (!port)
                return std::nullopt;
            address.port = *port;
        }
    } else if (text.count(QLatin1Char(':')) > 1) {
        address.host = text; // a bare IPv6 address: no port can be told apart
        ipv6 = true;
    } else if (const qsizetype colon = text.indexOf(QLatin1Char(':')); colon >= 0) {
        address.host = text.left(colon);
        const auto port = portNumber(text.mid(colon + 1));
        if (!port)
            return std::nullopt;
        address.port = *port;
    } else {
        address.host = text;
    }
    if (!validHost(address.host, ipv6) || address.port < 1 || address.port > 65535)
        return std::nullopt;
    return address;
}

// A host without ":" is written as is: "ftp.host" with port 21 gives "ftp.host:21"; "fe80::1%eth0"
// gives "[fe80::1%25eth0]:21".
QByteArray ServerAddress::urlAuthority() const {
    QByteArray name = host.toUtf8();
    if (!host.contains(QLatin1Char(':')))
        return name + ':' + QByteArray::number(port);
    name.replace("%", "%25"); // an IPv6 zone: "%" is escaped inside a URL
    const QByteArray bracketed = '[' + name + ']';
    return bracketed + ':' + QByteArray::number(port);
}
