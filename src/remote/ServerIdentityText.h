#pragma once

#include "platform/Dialogs.h"
#include "remote/ServerIdentity.h"

// The question about a server's identity that nothing vouches for, or the warning that it changed:
// title and text for Dialogs::askServerIdentity, for certificates and host keys alike.
namespace ServerIdentityText {

IdentityQuestion question(const UnsettledIdentity& unsettled);
// The confirmation before a changed server's stored identity is removed.
QString removalConfirmation(const UnsettledIdentity& unsettled);

} // namespace ServerIdentityText
