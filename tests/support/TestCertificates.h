#pragma once

#include <QString>

// TLS certificates for test servers, made with `openssl` once a test program, in a directory removed
// when it ends: the certificates sellers' hosts present. EC P-256 keys: quick to make.
//
//     qputenv("SSL_CERT_FILE", TestCertificates::authority().toLocal8Bit()); // the authority trusted
//     options.certificate = TestCertificates::expired();
namespace TestCertificates {

struct Pair {
    QString certificate; // PEM: the server's own certificate first, then any chain the server sends
    QString key;         // PEM
    bool isValid() const { return !certificate.isEmpty(); }
};

// The test authority's certificate ("Corvala Test Authority"): trusted where SSL_CERT_FILE names it,
// a private authority nothing knows otherwise.
QString authority();
// Signed by the test authority for 127.0.0.1 and localhost, sent with the authority's certificate.
Pair signedByAuthority();
// Signed by the test authority for "*.host-provider.example" only, as on shared hosting.
Pair wrongName();
// Signed by an intermediate of the test authority ("Corvala Test Intermediate") for 127.0.0.1 and
// localhost, sent without the intermediate.
Pair withoutIntermediate();
// Signed by the test authority for 127.0.0.1 and localhost: valid until 3 March 2026, 00:00 UTC.
Pair expired();
// The same, valid from 1 January 2099 on.
Pair notYetValid();
// Self-signed for 127.0.0.1; two of them with keys of their own.
Pair selfSigned();
Pair otherSelfSigned();

// A copy of `pair` in `dir`, and the copy overwritten with `source`: a certificate that changes while
// a server runs (pyftpdlib as the fixture runs it reads its certificate for each session;
// sessions already open keep theirs).
Pair copyInto(const Pair& pair, const QString& dir);
bool overwrite(const Pair& copy, const Pair& source);

// The certificate's SHA-256 fingerprint as `openssl x509 -noout -fingerprint -sha256` prints it
// ("AB:CD:..."); empty when openssl could not tell.
QString opensslFingerprint(const Pair& pair);

// "SHA256:" and the padded base64 of the SHA-256 of the certificate's public key: what earlier versions
// of the program stored for a trusted certificate.
QString earlierKeyHash(const Pair& pair);

// Why the certificates could not be made; "" when they were.
QString lastError();

} // namespace TestCertificates
