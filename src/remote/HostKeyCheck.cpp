/*
 * Decides whether libcurl may continue with an SSH server's host key. libcurl passes the key blob
 * to onHostKey, and accepts() turns it into an identity made of the host, the port, the key type
 * and the fingerprint. If the fingerprint equals the pinned one, the identity is kept as accepted
 * and CURLKHMATCH_OK is returned. Any other key is kept as unsettled, with a reason, and
 * CURLKHMATCH_MISMATCH is returned. expect() clears the seen flag and both records, so it has to
 * run before each connect whose outcome is read back.
 */
#include "remote/HostKeyCheck.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <curl/curl.h>

void HostKeyCheck::expect(const QString& host, int port, const QString& pinned) {
    m_host = host;
    m_port = port;
    m_pinned = pinned;
    m_keySeen = false;
    // Both records are cleared so that the outcome of an earlier connect is never read as this
    // one's.
    m_unsettled.reset();
    m_accepted.reset();
}

QString HostKeyCheck::fingerprint(const QByteArray& blob) {
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::OmitTrailingEquals));
}

QString HostKeyCheck::keyTypeName(const QByteArray& blob) {
    // The blob starts with the algorithm's name as an SSH string: a 32-bit length, then the bytes.
    if (blob.size() < 4)
        return {};
    // The length is stored big-endian: the bytes 00 00 00 0B followed by "ssh-ed25519" give 11.
    const quint32 length = qFromBigEndian<quint32>(blob.constData());
    // The first test of blob.size() guarantees that blob.size() - 4 is not negative. A length that
    // reaches past the blob's end gives "", as does a zero length or one above 64.
    if (length == 0 || length > 64 || length > quint32(blob.size() - 4))
        return {};
    const QByteArray name = blob.mid(4, qsizetype(length));
    for (char c : name) {
        // Spaces and control bytes reject the name, and so does any byte with the high bit set,
        // since char is compared as a value below 0x7F.
        const bool printable = c > 0x20 && c < 0x7F;
        if (!printable)
            return {};
    }
    return QString::fromLatin1(name);
}

bool HostKeyCheck::accepts(const QByteArray& blob) {
    m_keySeen = true;
    ServerIdentity presented;
    presented.kind = ServerIdentity::Kind::HostKey;
    presented.host = m_host;
    presented.port = m_port;
    presented.keyType = keyTypeName(blob);
    presented.fingerprint = fingerprint(blob);
    // Earlier versions stored the base64 with its padding.
    QString pinned = m_pinned;
    // For example, "SHA256:abc=" becomes "SHA256:abc", which matches fingerprint(), whose output
    // has no padding.
    while (pinned.endsWith(QLatin1Char('=')))
        pinned.chop(1);
    // An empty pin never matches, so every key is refused while nothing is trusted.
    if (!pinned.isEmpty() && presented.fingerprint == pinned) {
        m_accepted = presented;
        return true;
    }
    presented.reasons << (m_pinned.isEmpty() ? QStringLiteral("the host key is not among the trusted ones")
                                             : QStringLiteral("the server presented %1; %2 is trusted for it")
                                                   .arg(presented.fingerprint, m_pinned));
    // The unpadded pin is used only for the comparison; the record keeps m_pinned as given.
    m_unsettled = UnsettledIdentity{presented, m_pinned};
    return false;
}

// The int that libcurl passes for the key type is not used; keyTypeName reads the type from the
// blob itself.
int HostKeyCheck::onHostKey(void* check, int, const char* key, size_t length) {
    const QByteArray blob(key, qsizetype(length));
    return static_cast<HostKeyCheck*>(check)->accepts(blob) ? CURLKHMATCH_OK : CURLKHMATCH_MISMATCH;
}
