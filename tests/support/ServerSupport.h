#pragma once

#include <QString>
#include <sys/types.h>

// What the server fixtures share: a free loopback port, and access for the account a server runs
// its sessions as.
namespace ServerSupport {

// A port that nothing listens on right now (0 when none could be had).
int freePort();

// Gives `uid` full access to `dir` and, through its default ACL, to everything created below it later.
bool grantAccess(const QString& dir, uid_t uid);

} // namespace ServerSupport
