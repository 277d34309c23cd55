#pragma once

#include <QString>
#include <QStringList>

// What a server showed to prove who it is: a TLS certificate or an SSH host key.
struct ServerIdentity {
    enum class Kind { Certificate, HostKey };
    Kind kind = Kind::Certificate;
    QString host;
    int port = 0;
    // "certificate" for TLS; the key's type for SSH ("ssh-ed25519", "ecdsa-sha2-nistp256", ...).
    QString keyType;
    // What people compare, stored when the user trusts it: for a certificate the SHA-256 of its DER
    // as `openssl x509 -noout -fingerprint -sha256` prints it ("AB:CD:..."); for an SSH host key
    // "SHA256:" and the base64 of the key blob's SHA-256, without padding, as `ssh-keygen -l` prints it.
    QString fingerprint;
    // Certificates only.
    QString subject;
    QString issuer;
    QString validFrom;
    QString validUntil;
    // "SHA256:" and the base64 of the SHA-256 of the certificate's public key (its DER
    // SubjectPublicKeyInfo): what earlier versions stored, still honoured when found in the store.
    QString keyHash;
    // The authority that vouched for the certificate, when one did.
    QString verifiedBy;
    // Why it was not accepted without asking, each in plain words; may be empty.
    QStringList reasons;
};

// What a connect that stopped before the login recorded: the identity the server showed and, when
// it was expected to show another one (stored for the server, or seen by the session earlier), that
// one's fingerprint.
struct UnsettledIdentity {
    ServerIdentity presented;
    QString storedFingerprint;

    bool changed() const { return !storedFingerprint.isEmpty(); }
};
