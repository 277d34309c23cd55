#include "remote/HostKeyCheck.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <curl/curl.h>

void HostKeyCheck::expect(const QString& host, int port, const QString& pinned) {
    m_host = host;
    m_port = port;
    m_pinned = pinned;
    m_keySeen = false;
    m_unsettled.reset();
}

QString HostKeyCheck::fingerprint(const QByteArray& blob) {
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64());
}

QString HostKeyCheck::keyTypeName(const QByteArray& blob) {
    // The blob starts with the algorithm's name as an SSH string: a 32-bit length, then the bytes.
    if (blob.size() < 4)
        return {};
    const quint32 length = qFromBigEndian<quint32>(blob.constData());
    if (length == 0 || length > 64 || length > quint32(blob.size() - 4))
        return {};
    const QByteArray name = blob.mid(4, qsizetype(length));
    for (char c : name) {
        const bool printable = c > 0x20 && c < 0x7F;
        if (!printable)
            return {};
    }
    return QString::fromLatin1(name);
}

bool HostKeyCheck::accepts(const QByteArray& blob) {
    m_keySeen = true;
    const QString presented = fingerprint(blob);
    if (!m_pinned.isEmpty() && presented == m_pinned)
        return true;
    UnsettledIdentity unsettled;
    unsettled.presented.kind = ServerIdentity::Kind::HostKey;
    unsettled.presented.host = m_host;
    unsettled.presented.port = m_port;
    unsettled.presented.keyType = keyTypeName(blob);
    unsettled.presented.fingerprint = presented;
    unsettled.storedFingerprint = m_pinned;
    unsettled.presented.reason =
        m_pinned.isEmpty()
            ? QStringLiteral("The host key is not among the trusted ones.")
            : QStringLiteral("The server presented %1; %2 is trusted for it.").arg(presented, m_pinned);
    m_unsettled = unsettled;
    return false;
}

int HostKeyCheck::onHostKey(void* check, int, const char* key, size_t length) {
    const QByteArray blob(key, qsizetype(length));
    return static_cast<HostKeyCheck*>(check)->accepts(blob) ? CURLKHMATCH_OK : CURLKHMATCH_MISMATCH;
}
