#pragma once

#include "remote/ServerIdentity.h"

#include <QByteArray>
#include <QString>
#include <openssl/types.h>

// A certificate as a person reads it: names on one line, days as "3 March 2026", fingerprints in the
// forms the usual tools print.
namespace CertificateText {

// The identity of a certificate (DER) shown by the server named; only host and port when the bytes
// are no certificate.
ServerIdentity identity(const QByteArray& der, const QString& host, int port);
// The DER of a certificate; empty when it cannot be encoded.
QByteArray der(X509* certificate);

// A name as one line, most specific part first ("CN=ftp.example.com,O=Example").
QString name(const X509_NAME* name);
// The common name of a name where it has one, else the whole name.
QString shortName(const X509_NAME* name);
// "3 March 2026".
QString day(const ASN1_TIME* time);
// "3 March 2026, 14:05 UTC".
QString moment(const ASN1_TIME* time);
// The names a certificate is issued for: its DNS names and addresses, else its common name.
QStringList issuedFor(X509* certificate);

// SHA-256 of the DER, as `openssl x509 -noout -fingerprint -sha256` prints it: upper-case hex pairs
// joined by colons.
QString fingerprint(const QByteArray& der);
// "SHA256:" and the base64 of the SHA-256 of the certificate's public key.
QString keyHash(X509* certificate);
// Whether a stored fingerprint names this certificate: its own fingerprint (any case), or the hash of
// its public key as earlier versions stored it (with or without base64 padding).
bool matches(const QString& stored, const ServerIdentity& identity);

} // namespace CertificateText
