#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// One saved set of connection data. The password is clear: it exists so only in memory.
struct Profile {
    qint64 rowId = 0; // the row of table `profile` it was read from; 0 when not read from the file
    QString server;
    QString login;
    QString password;
    QString initDir;
    QString name;
    // The stored password could not be unprotected (say, the key was replaced): `password` is
    // empty and must be typed again.
    bool passwordUnreadable = false;
};

// The statements on table `profile` of profiles.mdb. The file is opened for each operation and
// closed again; every value is a bound parameter, and the password is written only in protected
// form (a value stored as typed by an earlier version reads as the password itself).
//
// Rows are addressed by their row id, never by server or name: several profiles may share either.
namespace ProfileStore {

QString filePath();
bool fileExists();

// Creates profiles.mdb and its table when they are missing, and brings a file written before to
// today's layout. Returns true when it created the file.
bool ensureFile();
// Removes the file when it holds no row: a save that created it and then failed leaves nothing,
// so the windows still say that no profile is saved.
void removeIfEmpty();

// Every row, in the engine's order, rows with an empty server included.
std::vector<Profile> load();

void insert(const Profile& profile);
// Inserts into a file that ensureFile() reported `created`: a failed insert removes it again.
void insertCreating(const Profile& profile, bool created);
// Writes all five columns of the one row `profile.rowId`. Returns the number of rows changed.
int update(const Profile& profile);
// Writes server, login, password and initial directory of the one row `profile.rowId`; its name
// stays as stored.
int updateConnection(const Profile& profile);
// Deletes the one row `rowId`. Returns the number of rows deleted.
int remove(qint64 rowId);

// Updates the first profile of that name, or adds the profile when there is none.
void saveNamed(const Profile& profile);

} // namespace ProfileStore
