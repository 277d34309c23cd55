#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <openssl/x509.h>

// Verifies a server's certificate against the authorities this computer trusts and the host name
// typed, and says every reason it fails in plain words, so that the user can be asked about all of
// them at once. OpenSSL stops at the first failure; here each one is noted and the walk goes on.
class CertificateCheck {
public:
    struct Verdict {
        bool verified = false; // an authority vouches for it, and it is issued for the host
        QString authority;     // who vouched, when one did
        QStringList reasons;   // why it is not verified, each in plain words
    };

    // `certificate` the server's own, `chain` what the server sent with it (may be null), `host` the
    // name or address typed.
    Verdict verify(X509* certificate, STACK_OF(X509) * chain, const QString& host);

private:
    struct StoreDeleter {
        void operator()(X509_STORE* store) const { X509_STORE_free(store); }
    };
    // The system's authorities as OpenSSL programs find them: the file and directory that
    // SSL_CERT_FILE and SSL_CERT_DIR name, else the system's own. Read once per check.
    X509_STORE* authorities();

    std::unique_ptr<X509_STORE, StoreDeleter> m_store;
};
