/*
 * Turns a password into text sealed with libsodium's secretbox under the master key, and back
 * again. protectSecret pads the UTF-8 bytes to whole 32-byte blocks and seals them under a fresh
 * random nonce. It writes the marker followed by Base64 of the nonce plus the box. unprotectSecret
 * reverses this, trying the master key first and then the key file's fallback key. Buffers holding
 * a password are wiped through Wiped.
 */
#include "platform/SecretProtection.h"

#include "platform/AppError.h"
#include "platform/SecretKeyStore.h"

#include <sodium.h>

namespace {
// Passwords are padded to whole blocks, so a stored value does not tell a password's length.
constexpr size_t PadBlock = 32;
// The smallest protected value is 24 nonce bytes, 16 MAC bytes and 32 padded bytes: 72 bytes, or
// 96 Base64 characters plus the 5-character marker. That is far above 30.
constexpr qsizetype LongestTypedPassword = 30;

// Wipes a buffer that held a password or a key when it goes out of scope.
struct Wiped {
    QByteArray bytes;
    ~Wiped() { sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size())); }
};

AppError cannotOpen() {
    return AppError(
        ErrorNumber::InvalidCall,
        QStringLiteral("A stored password could not be unprotected: it was protected under another "
                       "user's key or another key file, or it has been changed. Enter the password "
                       "again."));
}

// Requires sealed to be at least nonce plus MAC bytes long, which the caller's size check ensures,
// so the subtractions below cannot wrap. The layout is the nonce followed by the box.
bool openWith(const SecretKey& key, const QByteArray& sealed, Wiped* plain) {
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto* box = nonce + crypto_secretbox_NONCEBYTES;
    const size_t boxSize = static_cast<size_t>(sealed.size()) - crypto_secretbox_NONCEBYTES;
    plain->bytes.resize(static_cast<qsizetype>(boxSize - crypto_secretbox_MACBYTES));
    SecretKey::Reading reading(key);
    return crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain->bytes.data()), box, boxSize,
                                      nonce, reading.bytes()) == 0;
}
} // namespace

bool isProtectedSecret(const QString& stored) {
    return stored.size() > LongestTypedPassword && stored.startsWith(ProtectedSecretMarker);
}

QString protectSecret(const QString& plain) {
    // Returns without touching the key, so an empty password never loads or creates one.
    if (plain.isEmpty())
        return QString(QLatin1String(""));
    const SecretKey& key = SecretKeyStore::masterKey();

    Wiped padded{plain.toUtf8()};
    const size_t length = static_cast<size_t>(padded.bytes.size());
    // Always leaves room for at least one padding byte: 5 bytes grow to 32, and exactly 32 bytes
    // grow to 64.
    padded.bytes.resize(static_cast<qsizetype>((length / PadBlock + 1) * PadBlock));
    size_t paddedLength = 0;
    sodium_pad(&paddedLength, reinterpret_cast<unsigned char*>(padded.bytes.data()), length, PadBlock,
               static_cast<size_t>(padded.bytes.size()));

    QByteArray sealed(
        static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + paddedLength),
        Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    {
        SecretKey::Reading reading(key);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(padded.bytes.constData()), paddedLength,
                              nonce, reading.bytes());
    }
    return ProtectedSecretMarker + QString::fromLatin1(sealed.toBase64());
}

QString unprotectSecret(const QString& stored) {
    if (stored.isEmpty())
        return QString(QLatin1String(""));
    // An unrecognised value is returned as typed, which includes a password of up to 30 characters
    // that happens to start with the marker.
    if (!isProtectedSecret(stored))
        return stored;

    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(ProtectedSecretMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // 24 + 16 + 32 = 72 bytes; anything shorter cannot have come from protectSecret.
    const qsizetype smallest = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + PadBlock;
    if (!decoded || decoded.decoded.size() < smallest)
        throw cannotOpen();

    Wiped plain;
    bool opened = openWith(SecretKeyStore::masterKey(), decoded.decoded, &plain);
    if (!opened) {
        // The fallback key is tried only after the master key fails to open the value.
        if (const SecretKey* older = SecretKeyStore::fallbackKey())
            opened = openWith(*older, decoded.decoded, &plain);
    }
    size_t length = 0;
    // Bad padding is treated like a failed open, so a damaged value raises the error instead of
    // yielding wrong text.
    if (!opened || sodium_unpad(&length, reinterpret_cast<const unsigned char*>(plain.bytes.constData()),
                                static_cast<size_t>(plain.bytes.size()), PadBlock) != 0)
        throw cannotOpen();
    return QString::fromUtf8(plain.bytes.constData(), static_cast<qsizetype>(length));
}
