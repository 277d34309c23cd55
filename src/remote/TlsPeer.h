#pragma once

#include "remote/CertificateCheck.h"
#include "remote/ServerIdentity.h"

#include <QByteArray>
#include <QString>
#include <curl/curl.h>
#include <optional>

// Settles a TLS server's identity in every handshake of one FTP session, before anything else is
// sent: the certificate passes when an authority this computer trusts vouches for it and it is
// issued for the host typed, or when it is the one trusted for the server. Any other ends the
// handshake, and what it was and why it failed is recorded, for the user to be asked in the window's
// thread. Runs on the worker thread, inside OpenSSL's handshake.
class TlsPeer {
public:
    // The server checked from now on and the fingerprint trusted for it ("" when none is, see
    // CertificateText::matches); forgets what earlier handshakes saw.
    void expect(const QString& host, int port, const QString& pinned);
    // After a login: a later connection of the session that no authority vouches for must show the
    // certificate the login saw, or it is refused as a changed identity.
    void keepSessionCertificate();

    // For CURLOPT_SSL_CTX_FUNCTION with CURLOPT_SSL_CTX_DATA = this TlsPeer: checks every handshake
    // of the context.
    static CURLcode onSslContext(CURL* easy, void* sslContext, void* peer);

    bool sawCertificate() const { return !m_certificate.isEmpty(); }
    // The protocol of the last handshake, "TLS 1.3"; empty when none took place.
    QString version() const { return m_version; }
    // The certificate of the last handshake, with who vouched for it when an authority did.
    const ServerIdentity& identity() const { return m_seen; }
    // The certificate the last handshake refused, since expect(); nothing once one passed again.
    const std::optional<UnsettledIdentity>& unsettled() const { return m_unsettled; }

private:
    static int onCertificate(X509_STORE_CTX* handshake, void* peer);
    bool accepts(X509* certificate, STACK_OF(X509) * chain);

    QString m_host;
    int m_port = 0;
    QString m_pinned;
    CertificateCheck m_check;
    QByteArray m_certificate; // DER
    QString m_version;
    ServerIdentity m_seen;
    std::optional<UnsettledIdentity> m_unsettled;
};
