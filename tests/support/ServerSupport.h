#pragma once

#include <QByteArrayView>
#include <QString>
#include <sys/types.h>

// What the server fixtures share: a free loopback port, the probe for a server that is ready, and
// access for the account a server runs its sessions as.
namespace ServerSupport {

// A port that nothing listens on right now (0 when none could be had).
int freePort();

// True when a server on the loopback port sends `banner` first (within 3 s); with an empty banner,
// when it takes a connection at all.
bool greets(int port, QByteArrayView banner);

// Gives `uid` full access to `dir` and, through its default ACL, to everything created below it later.
bool grantAccess(const QString& dir, uid_t uid);

} // namespace ServerSupport
