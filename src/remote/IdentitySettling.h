#pragma once

#include "remote/ServerIdentity.h"

#include <functional>

class Inet;

// What the user says about a server's identity that a connect stopped at, and what follows from it,
// in one place for every connection: the control's own, and the copies a transfer or the thumbnails
// set up like it. A copy never asks on its own behalf: what the user decides applies to `control`,
// whose trust the copies follow.
namespace IdentitySettling {

// Asks (the question about an identity nothing vouches for, or the warning that it changed) and
// applies the answer to `control`: Trust stores and pins it; Remove, once confirmed, forgets the
// stored one. `abandoned` is polled while a question is open (true closes it unanswered);
// `afterEachDialog` runs after each dialog and may throw to end everything. True when a connect
// should be tried again.
bool settle(Inet& control, const UnsettledIdentity& unsettled, const std::function<bool()>& abandoned,
            const std::function<void()>& afterEachDialog);

} // namespace IdentitySettling
