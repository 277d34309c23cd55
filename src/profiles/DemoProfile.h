#pragma once

#include <QString>

// The profile a newcomer picks to browse the local demo server that `./run.sh --demo` starts.
namespace DemoProfile {

inline const QString Name = QStringLiteral("Demo server");
inline const QString Login = QStringLiteral("demo");
inline const QString Password = QStringLiteral("demo");

// Saves the profile "Demo server" for the server at `address` ("host:port"), or updates it when
// one of that name exists; the password is stored protected like every other.
void save(const QString& address);

} // namespace DemoProfile
