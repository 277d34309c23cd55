#pragma once

#include <QString>

// What a server showed to prove who it is: a TLS certificate or an SSH host key.
struct ServerIdentity {
    enum class Kind { Certificate, HostKey };
    Kind kind = Kind::Certificate;
    QString host;
    int port = 0;
    // "certificate" for TLS; the key's type for SSH ("ssh-ed25519", "ecdsa-sha2-nistp256", ...).
    QString keyType;
    // "SHA256:" and the base64 of the SHA-256 of the certificate's public key (its DER
    // SubjectPublicKeyInfo) or of the SSH host key blob: what is stored and compared.
    QString fingerprint;
    // Certificates only.
    QString subject;
    QString issuer;
    QString validFrom;
    QString validUntil;
    // Why it was not accepted without asking, in the library's words; may be empty.
    QString reason;
};

// What a connect that stopped before the login recorded: the identity the server showed and, when
// the store holds another one for the same server, that one's fingerprint.
struct UnsettledIdentity {
    ServerIdentity presented;
    QString storedFingerprint;

    bool changed() const { return !storedFingerprint.isEmpty(); }
};
