#pragma once

#include "platform/Dialogs.h"
#include "remote/ServerIdentity.h"
#include "remote/TrustStore.h"

#include <optional>

// The question about a server's identity that nothing vouches for, or the warning that it changed:
// title and text for Dialogs::askServerIdentity, for certificates and host keys alike.
namespace ServerIdentityText {

IdentityQuestion question(const UnsettledIdentity& unsettled);
// The confirmation before a changed server's stored identity is removed.
QString removalConfirmation(const UnsettledIdentity& unsettled);
// The padlock's details of a session: its security (Inet::Encryption), the certificate or host key
// it showed (none over plain FTP), and how that was trusted: by an authority, or by the user on the
// day `stored` names. Offers to forget a stored trust.
IdentityQuestion sessionDetails(const QString& encryption, const std::optional<ServerIdentity>& identity,
                                const std::optional<TrustStore::Entry>& stored);
// The confirmation before the stored trust of a session's server is forgotten.
QString forgetConfirmation(const ServerIdentity& identity);

} // namespace ServerIdentityText
