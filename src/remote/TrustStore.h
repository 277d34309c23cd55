#pragma once

#include "remote/ServerIdentity.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The identities the user trusted, one line a server in a file of the configuration directory that a
// person can read (mode 0600):
//   <host> <port> <key type> <fingerprint> <day trusted, 2026-03-03>
// (see ServerIdentity::fingerprint; lines of earlier versions hold no day, and for certificates the
// public key's "SHA256:<base64>").
// Hosts are lower case, IPv6 addresses without brackets. Lines starting with '#' and lines this
// program does not read are kept as they are.
class TrustStore {
public:
    struct Entry {
        QString keyType;
        QString fingerprint;
        QDate trustedOn; // invalid when the line does not say
    };

    explicit TrustStore(QString filePath);
    // TLS certificates: <configuration directory>/trusted-certificates.
    static TrustStore certificates();
    // SSH host keys: <configuration directory>/known-hosts.
    static TrustStore hostKeys();
    // The store for an identity of this kind.
    static TrustStore forKind(ServerIdentity::Kind kind);

    std::optional<Entry> find(const QString& host, int port) const;
    // Replaces the server's line, or adds one. False when the file could not be written.
    bool store(const ServerIdentity& identity);
    // False when the file could not be written; true also when there was no such line.
    bool remove(const QString& host, int port);

    QString filePath() const { return m_path; }
    QString errorString() const { return m_error; }

private:
    QStringList readLines() const;
    bool writeLines(const QStringList& lines);

    QString m_path;
    QString m_error;
};
