/*
 * Turns a server identity into the plain text of its dialogs: the question about an unknown or
 * changed certificate or host key, the padlock's session details, and the confirmations before a
 * stored trust is removed or forgotten. The public functions draw on the same helpers in the
 * unnamed namespace, so the server's name, the details and the fingerprint lines read alike in
 * every dialog. Each text is a list of lines joined with newlines, and an empty QString in the
 * list gives a blank line between paragraphs. Nothing here reads or writes the trust store: a
 * stored entry comes in as an argument.
 */
#include "remote/ServerIdentityText.h"

#include <QLocale>
#include <QStringList>

namespace ServerIdentityText {
namespace {

// Host and port as one would type them. A host holding a colon is taken as an IPv6 address and
// goes in brackets to keep its colons apart from the port's: host "::1" on port 21 gives
// "[::1]:21".
QString serverName(const ServerIdentity& identity) {
    const QString host = identity.host.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + identity.host + QLatin1Char(']')
                             : identity.host;
    return host + QLatin1Char(':') + QString::number(identity.port);
}

bool isCertificate(const ServerIdentity& identity) {
    return identity.kind == ServerIdentity::Kind::Certificate;
}

// The lines every dialog shares: the server, then the subject, issuer and validity for a
// certificate, or only the key type for a host key.
QStringList details(const ServerIdentity& identity) {
    QStringList lines{QStringLiteral("Server: ") + serverName(identity)};
    if (isCertificate(identity)) {
        lines << QStringLiteral("Subject: ") + identity.subject
              << QStringLiteral("Issuer: ") + identity.issuer
              << QStringLiteral("Valid from: ") + identity.validFrom
              << QStringLiteral("Valid until: ") + identity.validUntil;
    } else {
        lines << QStringLiteral("Key type: ") + identity.keyType;
    }
    return lines;
}

// Earlier versions stored a certificate's public key hash, which has a form of its own.
bool storedAsKeyHash(const ServerIdentity& identity, const QString& stored) {
    // A certificate's fingerprint is colon-separated hex ("AB:CD:..."), so a value stored for a
    // certificate that starts with "SHA256:" is the older public key hash. Host keys are left out
    // because their own fingerprint has that form.
    return isCertificate(identity) && stored.startsWith(QLatin1String("SHA256:"));
}

// Each reason becomes an indented dash item under the heading. With no reasons there are no lines,
// and the heading is followed directly by the blank line.
QStringList reasonLines(const ServerIdentity& identity) {
    QStringList lines;
    for (const QString& reason : identity.reasons)
        lines << QStringLiteral("  - ") + reason;
    return lines;
}

} // namespace

IdentityQuestion question(const UnsettledIdentity& unsettled) {
    const ServerIdentity& presented = unsettled.presented;
    const bool certificate = isCertificate(presented);
    const QString what = certificate ? QStringLiteral("certificate") : QStringLiteral("host key");
    IdentityQuestion question;
    // A stored or earlier seen fingerprint makes this the warning about a changed identity rather
    // than the question about an unknown one.
    question.changed = unsettled.changed();
    QStringList lines;
    if (question.changed) {
        question.title = certificate ? QStringLiteral("The server's identity changed")
                                     : QStringLiteral("Host key changed");
        lines << QStringLiteral("WARNING: the identity of this server changed. Nothing was sent to it.")
              << QString()
              << QStringLiteral(
                     "Someone may be listening in on the connection, or the server's %1 was replaced. "
                     "Only when you know that it was replaced, remove the stored identity and connect "
                     "again.")
                     .arg(what)
              << QString() << details(presented);
        // An old-style stored key hash is shown beside the key hash now, because the two compare
        // only in the same form. Otherwise the stored fingerprint is shown as it is. The
        // fingerprint now follows in both cases.
        if (storedAsKeyHash(presented, unsettled.storedFingerprint))
            lines << QStringLiteral("Trusted public key SHA-256: ") + unsettled.storedFingerprint
                  << QStringLiteral("Public key SHA-256 now: ") + presented.keyHash;
        else
            lines << QStringLiteral("Trusted SHA-256 fingerprint: ") + unsettled.storedFingerprint;
        lines << QStringLiteral("SHA-256 fingerprint now: ") + presented.fingerprint;
    } else {
        question.title =
            certificate ? QStringLiteral("Unknown certificate") : QStringLiteral("Unknown host key");
        lines << (certificate ? QStringLiteral("The server's certificate could not be verified:")
                              : QStringLiteral("The server's host key is not known:"))
              << reasonLines(presented) << QString() << QStringLiteral("Nothing was sent to the server yet.")
              << QString() << details(presented)
              << QStringLiteral("SHA-256 fingerprint: ") + presented.fingerprint << QString()
              << QStringLiteral("Compare the fingerprint with the one your host publishes. Trust this %1 "
                                "for this server from now on, or cancel the connect?")
                     .arg(what);
    }
    question.text = lines.join(QLatin1Char('\n'));
    return question;
}

// Names both the server and the fingerprint about to go, so the user sees which stored entry is
// removed.
QString removalConfirmation(const UnsettledIdentity& unsettled) {
    const ServerIdentity& presented = unsettled.presented;
    return QStringLiteral("Remove the stored identity of %1 (%2)? You will then be asked whether to trust "
                          "the %3 it shows now.")
        .arg(serverName(presented), unsettled.storedFingerprint,
             isCertificate(presented) ? QStringLiteral("certificate") : QStringLiteral("host key"));
}

IdentityQuestion sessionDetails(const QString& encryption, const std::optional<ServerIdentity>& identity,
                                const std::optional<TrustStore::Entry>& stored) {
    IdentityQuestion shown;
    shown.details = true;
    shown.title = QStringLiteral("Connection security");
    QStringList lines{encryption};
    // Without an identity (plain FTP) the text holds only the encryption line.
    if (identity) {
        lines << QString() << details(*identity)
              << QStringLiteral("SHA-256 fingerprint: ") + identity->fingerprint << QString();
        const QString what =
            isCertificate(*identity) ? QStringLiteral("certificate") : QStringLiteral("host key");
        // The trust is told by its strongest source: an authority first, then a stored entry with
        // its day, then a stored line that holds no day, and last an identity with neither, which
        // lasts only while the program runs.
        if (!identity->verifiedBy.isEmpty())
            lines << QStringLiteral("Verified by the authority \"%1\".").arg(identity->verifiedBy);
        else if (stored && stored->trustedOn.isValid())
            lines << QStringLiteral("Trusted by you on %1.")
                         .arg(QLocale::c().toString(stored->trustedOn, QStringLiteral("d MMMM yyyy")));
        else if (stored)
            lines << QStringLiteral("Trusted by you (with an earlier version of this program).");
        else
            lines << QStringLiteral(
                "Trusted by you for as long as the program runs: it could not be stored.");
        // Forgetting is offered exactly when a stored entry exists, even if an authority vouched
        // for the certificate as well.
        shown.forgettable = stored.has_value();
        if (shown.forgettable)
            lines << QStringLiteral(
                         "Forget this trust, and the next connect asks about the server's %1 again.")
                         .arg(what);
    }
    shown.text = lines.join(QLatin1Char('\n'));
    return shown;
}

QString forgetConfirmation(const ServerIdentity& identity) {
    return QStringLiteral("Forget that you trust %1 (%2)? The next connect asks again.")
        .arg(serverName(identity), identity.fingerprint);
}

} // namespace ServerIdentityText
