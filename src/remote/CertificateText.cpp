/*
 * Turns OpenSSL certificate data into text and comparable values for showing a server's identity
 * and checking a stored pin. Names are printed on one line or cut down to their common name, and
 * validity times are formatted in UTC in the C locale. issuedFor lists the DNS names and addresses
 * a certificate covers. der, fingerprint and keyHash produce the DER bytes, an uppercase
 * colon-separated SHA-256 fingerprint and a "SHA256:"-prefixed base64 key hash. identity parses
 * DER bytes into a ServerIdentity, and matches compares a stored pin with it.
 */
#include "remote/CertificateText.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <optional>

namespace CertificateText {
namespace {

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct NamesDeleter {
    void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};

// Returns nullopt for a null time or one OpenSSL cannot parse, so day and moment then give an
// empty string. tm_year counts from 1900 and tm_mon from 0, hence the offsets.
std::optional<QDateTime> dateTime(const ASN1_TIME* time) {
    std::tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return std::nullopt;
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

QString addressText(const ASN1_OCTET_STRING* address) {
    const unsigned char* bytes = ASN1_STRING_get0_data(address);
    const int size = ASN1_STRING_length(address);
    // Four bytes print as a dotted quad. Sixteen bytes print as eight lowercase hex groups without
    // zero compression, so bytes 0x20 0x01 give "2001" and 0x00 0x00 gives "0". Any other length
    // gives an empty string, which issuedFor skips.
    if (size == 4)
        return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
    if (size == 16) {
        QStringList groups;
        for (int i = 0; i < 16; i += 2)
            groups << QString::number((bytes[i] << 8) | bytes[i + 1], 16);
        return groups.join(QLatin1Char(':'));
    }
    return {};
}

QString asn1Text(const ASN1_STRING* text) {
    unsigned char* utf8 = nullptr;
    // ASN1_STRING_to_UTF8 allocates the buffer, and it is freed only after its contents have been
    // copied into a QString; a negative size means nothing was allocated.
    const int size = ASN1_STRING_to_UTF8(&utf8, text);
    if (size < 0)
        return {};
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(utf8), size);
    OPENSSL_free(utf8);
    return result;
}

} // namespace

QString name(const X509_NAME* name) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    if (!bio || !name)
        return {};
    // One line, most specific part first, with UTF-8 kept as it is.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    // data points into the BIO's own memory, so it is copied into a QString before the BIO is
    // freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return size > 0 ? QString::fromUtf8(data, qsizetype(size)) : QString();
}

QString shortName(const X509_NAME* subject) {
    // Only the first common-name entry is used. A name with no common name, or an empty one, falls
    // back to the full one-line name.
    const int index = subject ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
    if (index < 0)
        return name(subject);
    const QString common = asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    return common.isEmpty() ? name(subject) : common;
}

QString day(const ASN1_TIME* time) {
    const auto when = dateTime(time);
    // The C locale gives English month names whatever the user's locale, for example "5 March
    // 2024".
    return when ? QLocale::c().toString(when->date(), QStringLiteral("d MMMM yyyy")) : QString();
}

QString moment(const ASN1_TIME* time) {
    const auto when = dateTime(time);
    return when ? QLocale::c().toString(*when, QStringLiteral("d MMMM yyyy, HH:mm 'UTC'")) : QString();
}

QStringList issuedFor(X509* certificate) {
    QStringList names;
    std::unique_ptr<GENERAL_NAMES, NamesDeleter> alternatives(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    // SubjectAltName entries are listed in certificate order; only DNS and IP entries are kept, so
    // e-mail or URI entries are dropped.
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives.get()); ++i) {
        const GENERAL_NAME* alternative = sk_GENERAL_NAME_value(alternatives.get(), i);
        QString text;
        if (alternative->type == GEN_DNS)
            text = asn1Text(alternative->d.dNSName);
        else if (alternative->type == GEN_IPADD)
            text = addressText(alternative->d.iPAddress);
        if (!text.isEmpty())
            names << text;
    }
    // The subject's first common name is used only when the certificate lists no DNS or IP names.
    if (names.isEmpty()) {
        const X509_NAME* subject = X509_get_subject_name(certificate);
        const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
        if (index >= 0)
            names << asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    }
    return names;
}

QByteArray der(X509* certificate) {
    unsigned char* bytes = nullptr;
    // i2d_X509 allocates the buffer because bytes starts as null; a null certificate or a failed
    // encoding gives an empty array.
    const int size = certificate ? i2d_X509(certificate, &bytes) : -1;
    if (size <= 0)
        return {};
    QByteArray result(reinterpret_cast<const char*>(bytes), size);
    OPENSSL_free(bytes);
    return result;
}

QString fingerprint(const QByteArray& der) {
    // The 32-byte digest becomes 64 hex digits joined by 31 colons, which makes 95 characters.
    return QString::fromLatin1(
        QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString keyHash(X509* certificate) {
    unsigned char* key = nullptr;
    // The public key is hashed in its DER SubjectPublicKeyInfo form; 32 digest bytes encode to 43
    // base64 characters once padding is dropped.
    const int size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &key);
    if (size <= 0)
        return {};
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char*>(key), size), QCryptographicHash::Sha256);
    OPENSSL_free(key);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

bool matches(const QString& stored, const ServerIdentity& identity) {
    // An empty stored value never matches, even against an identity whose fields are also empty.
    if (stored.isEmpty())
        return false;
    if (stored.startsWith(QLatin1String("SHA256:"))) {
        QString unpadded = stored;
        // Trailing '=' signs are removed so that a padded stored hash equals the unpadded one
        // keyHash produces. The comparison stays case-sensitive, since base64 letter case matters.
        while (unpadded.endsWith(QLatin1Char('=')))
            unpadded.chop(1);
        return !identity.keyHash.isEmpty() && unpadded == identity.keyHash;
    }
    // Hex digits compare case-insensitively, so a fingerprint stored in lowercase still matches.
    return !identity.fingerprint.isEmpty() && stored.compare(identity.fingerprint, Qt::CaseInsensitive) == 0;
}

ServerIdentity identity(const QByteArray& bytes, const QString& host, int port) {
    ServerIdentity identity;
    identity.kind = ServerIdentity::Kind::Certificate;
    identity.host = host;
    identity.port = port;
    identity.keyType = QStringLiteral("certificate");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // d2i_X509 moves data forward past what it parsed, which is why a separate pointer is passed
    // rather than the array's own.
    std::unique_ptr<X509, X509Deleter> certificate(d2i_X509(nullptr, &data, long(bytes.size())));
    // Bytes that do not parse still give the kind, host and port, with an empty fingerprint and
    // key hash that matches never accepts.
    if (!certificate)
        return identity;
    identity.subject = name(X509_get_subject_name(certificate.get()));
    identity.issuer = name(X509_get_issuer_name(certificate.get()));
    identity.validFrom = moment(X509_get0_notBefore(certificate.get()));
    identity.validUntil = moment(X509_get0_notAfter(certificate.get()));
    // The fingerprint is taken from the bytes as received, not from a re-encoding of the parsed
    // certificate.
    identity.fingerprint = fingerprint(bytes);
    identity.keyHash = keyHash(certificate.get());
    return identity;
}

} // namespace CertificateText
