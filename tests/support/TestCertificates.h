#pragma once

#include <QString>

// TLS certificates for test servers, made with `openssl` once a test program, in a directory removed
// when it ends. EC P-256 keys: quick to make.
//
//     qputenv("CORVALA_TEST_CA", TestCertificates::authority().toLocal8Bit()); // trusted besides the
//     system's options.certificate = TestCertificates::selfSigned();
namespace TestCertificates {

struct Pair {
    QString certificate; // PEM
    QString key;         // PEM
    bool isValid() const { return !certificate.isEmpty(); }
};

// The test authority's certificate ("Corvala Test Authority"), for CORVALA_TEST_CA.
QString authority();
// Signed by the test authority for 127.0.0.1 and localhost.
Pair signedByAuthority();
// Signed by the test authority for another name ("other.example") only.
Pair wrongName();
// Self-signed for 127.0.0.1; two of them with keys of their own.
Pair selfSigned();
Pair otherSelfSigned();

// Why the certificates could not be made; "" when they were.
QString lastError();

} // namespace TestCertificates
