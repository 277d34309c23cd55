#include "remote/TlsPeer.h"

#include <QCryptographicHash>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

QString bioText(const std::unique_ptr<BIO, BioDeleter>& bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return size > 0 ? QString::fromUtf8(data, qsizetype(size)) : QString();
}

QString nameText(const X509_NAME* name) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    if (!bio || !name)
        return {};
    // One line, most specific part first, with UTF-8 kept as it is.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    return bioText(bio);
}

QString timeText(const ASN1_TIME* time) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    if (!bio || !time)
        return {};
    ASN1_TIME_print(bio.get(), time);
    return bioText(bio);
}

// "TLSv1.3" as a person reads it: "TLS 1.3".
QString versionText(const char* name) {
    QString text = QString::fromLatin1(name);
    if (text.startsWith(QLatin1String("TLSv")))
        text = QStringLiteral("TLS ") + text.mid(4);
    return text;
}

} // namespace

void TlsPeer::reset() {
    m_certificate.clear();
    m_version.clear();
}

CURLcode TlsPeer::onSslContext(CURL*, void* sslContext, void* peer) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set_app_data(context, peer);
    // The mode libcurl chose stays; only the callback is added. It returns OpenSSL's own verdict,
    // so that an unverified certificate still ends the handshake before anything else is sent.
    SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), &TlsPeer::onVerify);
    return CURLE_OK;
}

int TlsPeer::onVerify(int preverified, X509_STORE_CTX* store) {
    if (X509_STORE_CTX_get_error_depth(store) != 0)
        return preverified;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* peer = ssl ? static_cast<TlsPeer*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl))) : nullptr;
    X509* certificate = X509_STORE_CTX_get_current_cert(store);
    if (!peer || !certificate)
        return preverified;
    unsigned char* der = nullptr;
    const int size = i2d_X509(certificate, &der);
    if (size > 0) {
        peer->m_certificate = QByteArray(reinterpret_cast<const char*>(der), size);
        OPENSSL_free(der);
    }
    peer->m_version = versionText(SSL_get_version(ssl));
    return preverified;
}

ServerIdentity TlsPeer::identity(const QString& host, int port) const {
    ServerIdentity identity;
    identity.kind = ServerIdentity::Kind::Certificate;
    identity.host = host;
    identity.port = port;
    identity.keyType = QStringLiteral("certificate");
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_certificate.constData());
    std::unique_ptr<X509, X509Deleter> certificate(d2i_X509(nullptr, &bytes, long(m_certificate.size())));
    if (!certificate)
        return identity;
    identity.subject = nameText(X509_get_subject_name(certificate.get()));
    identity.issuer = nameText(X509_get_issuer_name(certificate.get()));
    identity.validFrom = timeText(X509_get0_notBefore(certificate.get()));
    identity.validUntil = timeText(X509_get0_notAfter(certificate.get()));
    unsigned char* key = nullptr;
    const int keySize = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate.get()), &key);
    if (keySize > 0) {
        const QByteArray digest = QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char*>(key), keySize), QCryptographicHash::Sha256);
        identity.fingerprint = QStringLiteral("SHA256:") + QString::fromLatin1(digest.toBase64());
        OPENSSL_free(key);
    }
    return identity;
}

QByteArray TlsPeer::pinnedKeyOption(const QString& fingerprint) {
    if (!fingerprint.startsWith(QLatin1String("SHA256:")))
        return {};
    const QByteArray encoded = fingerprint.mid(7).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        return {};
    return "sha256//" + decoded.decoded.toBase64();
}

QByteArray TlsPeer::testAuthorityFile() {
    return qgetenv("CORVALA_TEST_CA");
}
