#pragma once

#include <QString>

// Passwords at rest (the default server's and the profiles'): sealed with libsodium's secretbox
// under the per-user master key (see SecretKeyStore) and written as text.

// The start of every protected value. A protected value is far longer than the 30 characters an
// earlier version let a password have, so no password it stored as typed is taken for one.
inline const QString ProtectedSecretMarker = QStringLiteral("enc1:");

// The protected form of a password; an empty password stays empty ("no password").
QString protectSecret(const QString& plain);

// The password a stored value holds: the protected form opened, an empty value as empty, and any
// other value (stored as typed by an earlier version) as itself. A value protected under another
// key, or changed since, raises AppError; it never opens to something else.
QString unprotectSecret(const QString& stored);

bool isProtectedSecret(const QString& stored);
