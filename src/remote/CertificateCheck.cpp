/*
 * Checks a server certificate against the system's trusted authorities and the typed host, and
 * gathers every failure as a plain-language reason. verify sets up an OpenSSL verification context
 * on a store created on first use, points its app data at the verdict's reason list, and installs
 * noteAndGoOn as the callback. For each failure, the callback turns OpenSSL's error into text
 * through reasonText, adds it once, and lets the walk continue. The host match is checked
 * separately and adds its own reason. The verdict counts as verified only when the chain checks
 * out and no reason was recorded; the trust anchor's short name is then returned as the authority.
 */
#include "remote/CertificateCheck.h"

#include "remote/CertificateText.h"

#include <arpa/inet.h>
#include <openssl/x509v3.h>

namespace {

// Lets a unique_ptr free the context however verify returns.
struct ContextDeleter {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};

// Why a certificate of the chain failed, in words a seller understands. `depth` 0 is the server's
// own certificate.
QString reasonText(int error, int depth, X509* current) {
    // current can be null, in which case both names stay empty instead of being read from it.
    const QString issuer = current ? CertificateText::shortName(X509_get_issuer_name(current)) : QString();
    const QString subject = current ? CertificateText::shortName(X509_get_subject_name(current)) : QString();
    // At depth 0 the prefix is empty, so the reason reads as being about the server's own
    // certificate. At depth 1 with an authority called "Example CA", it reads "the certificate of
    // the authority "Example CA" expired on …".
    const QString whose =
        depth == 0 ? QString() : QStringLiteral("the certificate of the authority \"%1\" ").arg(subject);
    switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return QStringLiteral("self-signed: the server vouches for itself, no authority does");
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QStringLiteral("issued by an authority this computer does not know (\"%1\")").arg(subject);
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        // The issuer is neither trusted here nor sent by the server: an unknown authority, or an
        // intermediate certificate the server left out.
        return QStringLiteral("issued by an authority this computer does not know (\"%1\"), or the "
                              "server did not send the intermediate certificate that links it to a "
                              "known one")
            .arg(issuer);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return whose + QStringLiteral("expired on ") + CertificateText::day(X509_get0_notAfter(current));
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return whose + QStringLiteral("not valid yet: valid from ") +
               CertificateText::day(X509_get0_notBefore(current));
    case X509_V_ERR_INVALID_PURPOSE:
        return whose + QStringLiteral("not meant for a server");
    case X509_V_ERR_INVALID_CA:
        return QStringLiteral("\"%1\" is not an authority but issued a certificate").arg(subject);
    case X509_V_ERR_CERT_REVOKED:
        return whose + QStringLiteral("revoked by its authority");
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        return whose + QStringLiteral("not signed by the authority it names");
    default:
        // Failures not listed above fall back to OpenSSL's own error text, with the same depth
        // prefix.
        return (depth == 0 ? QStringLiteral("it failed verification: ")
                           : whose + QStringLiteral("failed: ")) +
               QString::fromUtf8(X509_verify_cert_error_string(error));
    }
}

// Always returning 1 tells X509_verify_cert to go on past each failure, so it can report success
// even after noting reasons. That is why verify also requires an empty reason list. A failure that
// yields the same text at several depths is recorded only once.
int noteAndGoOn(int ok, X509_STORE_CTX* context) {
    if (!ok) {
        // This is the pointer verify stored with X509_STORE_CTX_set_app_data; the null check
        // covers a context that has no list set.
        auto* reasons = static_cast<QStringList*>(X509_STORE_CTX_get_app_data(context));
        const QString reason =
            reasonText(X509_STORE_CTX_get_error(context), X509_STORE_CTX_get_error_depth(context),
                       X509_STORE_CTX_get_current_cert(context));
        if (reasons && !reasons->contains(reason))
            reasons->append(reason);
    }
    return 1;
}

bool isAddress(const QByteArray& host) {
    // Sixteen bytes fit an IPv6 address, the larger of the two forms tried.
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.constData(), bytes) == 1 ||
           inet_pton(AF_INET6, host.constData(), bytes) == 1;
}

bool issuedFor(X509* certificate, const QString& host) {
    const QByteArray text = host.toUtf8();
    if (isAddress(text))
        return X509_check_ip_asc(certificate, text.constData(), 0) == 1;
    // Partial wildcards such as "f*.example.com" are not accepted as a match.
    return X509_check_host(certificate, text.constData(), size_t(text.size()),
                           X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
}

} // namespace

X509_STORE* CertificateCheck::authorities() {
    // The store is built on the first call and reused by later checks on the same object. If
    // X509_STORE_new fails, null is returned and the next call tries again.
    if (!m_store) {
        m_store.reset(X509_STORE_new());
        // X509_STORE_set_default_paths reads SSL_CERT_FILE and SSL_CERT_DIR as every OpenSSL program.
        if (m_store)
            X509_STORE_set_default_paths(m_store.get());
    }
    return m_store.get();
}

CertificateCheck::Verdict CertificateCheck::verify(X509* certificate, STACK_OF(X509) * chain,
                                                   const QString& host) {
    Verdict verdict;
    std::unique_ptr<X509_STORE_CTX, ContextDeleter> context(X509_STORE_CTX_new());
    X509_STORE* store = authorities();
    if (!certificate || !context || !store ||
        X509_STORE_CTX_init(context.get(), store, certificate, chain) != 1) {
        // A failed setup gives a single reason and leaves verified false.
        verdict.reasons << QStringLiteral("it could not be checked");
        return verdict;
    }
    // As for any TLS server: the certificate must be meant for one.
    X509_STORE_CTX_set_default(context.get(), "ssl_server");
    // verdict outlives the X509_verify_cert call, so the pointer handed to the callback stays
    // valid for the whole walk.
    X509_STORE_CTX_set_app_data(context.get(), &verdict.reasons);
    X509_STORE_CTX_set_verify_cb(context.get(), &noteAndGoOn);
    const bool chained = X509_verify_cert(context.get()) == 1;
    // The host check runs whether or not the chain verified, so a user can see a chain failure and
    // a name mismatch together.
    if (!issuedFor(certificate, host)) {
        const QStringList names = CertificateText::issuedFor(certificate);
        verdict.reasons << (names.isEmpty() ? QStringLiteral("issued for no name, not for %1").arg(host)
                                            : QStringLiteral("issued for %1, not for %2")
                                                  .arg(names.join(QStringLiteral(", ")), host));
    }
    verdict.verified = chained && verdict.reasons.isEmpty();
    if (verdict.verified) {
        // The chain comes from the context and is not freed here. Its last element is the trusted
        // root, whose name is copied before the context is freed on return.
        STACK_OF(X509)* verified = X509_STORE_CTX_get0_chain(context.get());
        const int length = verified ? sk_X509_num(verified) : 0;
        if (length > 0)
            verdict.authority =
                CertificateText::shortName(X509_get_subject_name(sk_X509_value(verified, length - 1)));
    }
    return verdict;
}
