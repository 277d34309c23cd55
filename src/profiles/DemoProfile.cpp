/*
 * Fills a Profile with the demo login, password and name and an empty initial directory, then
 * saves it by name through ProfileStore.
 */
#include "profiles/DemoProfile.h"

#include "profiles/ProfileStore.h"

namespace DemoProfile {

void save(const QString& address) {
    Profile profile;
    profile.server = address;
    profile.login = Login;
    profile.password = Password;
    profile.initDir = QString(QLatin1String(""));
    profile.name = Name;
    ProfileStore::saveNamed(profile);
}

} // namespace DemoProfile
