#pragma once

#include "remote/ServerIdentity.h"

#include <QByteArray>
#include <QString>
#include <curl/curl.h>

// What the TLS handshakes of one FTP session saw of the server, recorded by OpenSSL's verify
// callback on the worker thread: the server's own certificate, why it did not verify, and the
// protocol version. A handshake that fails still leaves its record, so that the user can be asked.
class TlsPeer {
public:
    void reset();

    // For CURLOPT_SSL_CTX_FUNCTION with CURLOPT_SSL_CTX_DATA = this TlsPeer: records every handshake
    // of the context.
    static CURLcode onSslContext(CURL* easy, void* sslContext, void* peer);

    bool sawCertificate() const { return !m_certificate.isEmpty(); }
    // The protocol of the last handshake, "TLS 1.3"; empty when none took place.
    QString version() const { return m_version; }
    // The identity of the certificate recorded, for the server named.
    ServerIdentity identity(const QString& host, int port) const;

    // The fingerprint of a public key as stored ("SHA256:<base64>") for CURLOPT_PINNEDPUBLICKEY
    // ("sha256//<base64>"); empty when it is not one.
    static QByteArray pinnedKeyOption(const QString& fingerprint);

    // For tests only: a file of certificates of an authority trusted besides the system's directory
    // of authorities (CURLOPT_CAINFO), named by the environment variable CORVALA_TEST_CA. The
    // system's trust store is never changed.
    static QByteArray testAuthorityFile();

private:
    static int onVerify(int preverified, struct x509_store_ctx_st* store);

    QByteArray m_certificate; // DER
    QString m_version;
};
