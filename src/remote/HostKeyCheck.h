#pragma once

#include "remote/ServerIdentity.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Settles an SSH server's host key before any credential leaves: libcurl hands the key to check()
// right after the key exchange (CURLOPT_SSH_HOSTKEYFUNCTION). Only the key pinned for the server (the
// stored or just accepted one) is let through; any other is recorded, for the user to be asked in the
// window's thread, and the connection ends there.
class HostKeyCheck {
public:
    // The server checked from now on and the fingerprint trusted for it ("" when none is).
    void expect(const QString& host, int port, const QString& pinned);
    // What the last refused key was, since the last expect().
    const std::optional<UnsettledIdentity>& unsettled() const { return m_unsettled; }
    // The key let through last, since the last expect().
    const std::optional<ServerIdentity>& accepted() const { return m_accepted; }
    // Whether a key arrived at all since the last expect(): the server has answered.
    bool keySeen() const { return m_keySeen; }

    // The callback for libcurl; `check` is this object.
    static int onHostKey(void* check, int keyType, const char* key, size_t length);

    // "SHA256:" and the base64 of the SHA-256 of a host key blob without padding, as stored and as
    // `ssh-keygen -l` prints it.
    static QString fingerprint(const QByteArray& blob);
    // The algorithm name a host key blob starts with ("ssh-ed25519"); "" when the blob is malformed.
    static QString keyTypeName(const QByteArray& blob);

private:
    bool accepts(const QByteArray& blob);

    QString m_host;
    int m_port = 0;
    QString m_pinned;
    bool m_keySeen = false;
    std::optional<UnsettledIdentity> m_unsettled;
    std::optional<ServerIdentity> m_accepted;
};
