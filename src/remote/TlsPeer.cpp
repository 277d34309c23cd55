#include "remote/TlsPeer.h"

#include "remote/CertificateText.h"

#include <openssl/ssl.h>

namespace {

// "TLSv1.3" as a person reads it: "TLS 1.3".
QString versionText(const char* name) {
    QString text = QString::fromLatin1(name);
    if (text.startsWith(QLatin1String("TLSv")))
        text = QStringLiteral("TLS ") + text.mid(4);
    return text;
}

} // namespace

void TlsPeer::expect(const QString& host, int port, const QString& pinned) {
    m_host = host;
    m_port = port;
    m_pinned = pinned;
    // The authorities are read anew for each login: a changed SSL_CERT_FILE counts from then on.
    m_check = CertificateCheck();
    m_certificate.clear();
    m_version.clear();
    m_seen = ServerIdentity();
    m_unsettled.reset();
}

void TlsPeer::keepSessionCertificate() {
    if (m_pinned.isEmpty())
        m_pinned = m_seen.fingerprint;
}

CURLcode TlsPeer::onSslContext(CURL*, void* sslContext, void* peer) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    // libcurl verifies nothing itself (see FtpSession::configureTls): the whole decision is made
    // here, and a refusal ends the handshake before anything else is sent.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, &TlsPeer::onCertificate, peer);
    return CURLE_OK;
}

int TlsPeer::onCertificate(X509_STORE_CTX* handshake, void* argument) {
    auto* peer = static_cast<TlsPeer*>(argument);
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(handshake, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (ssl)
        peer->m_version = versionText(SSL_get_version(ssl));
    if (peer->accepts(X509_STORE_CTX_get0_cert(handshake), X509_STORE_CTX_get0_untrusted(handshake)))
        return 1;
    X509_STORE_CTX_set_error(handshake, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

bool TlsPeer::accepts(X509* certificate, STACK_OF(X509) * chain) {
    m_certificate = CertificateText::der(certificate);
    ServerIdentity seen = CertificateText::identity(m_certificate, m_host, m_port);
    const CertificateCheck::Verdict verdict = m_check.verify(certificate, chain, m_host);
    seen.verifiedBy = verdict.authority;
    seen.reasons = verdict.reasons;
    m_seen = seen;
    if (!m_certificate.isEmpty() && (verdict.verified || CertificateText::matches(m_pinned, seen))) {
        m_unsettled.reset();
        return true;
    }
    m_unsettled = UnsettledIdentity{seen, m_pinned};
    return false;
}
