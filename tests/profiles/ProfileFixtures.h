#pragma once

#include "database/Database.h"
#include "profiles/ProfileStore.h"

#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// Table `profile` as it lies in profiles.mdb, read with SQLite itself rather than through the
// program's engine, so that what is on disk is what the tests see.
struct RawProfile {
    QString logid;
    QString pass;
    QString serverip;
    QString initdir;
    QString profname;
};

namespace ProfileFixtures {

template <typename Body> void withRawConnection(Body&& body) {
    const QString name = QStringLiteral("profile-fixture");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(ProfileStore::filePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            body(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

inline QList<RawProfile> rows() {
    QList<RawProfile> result;
    withRawConnection([&result](QSqlDatabase& db) {
        QSqlQuery q(
            QStringLiteral("SELECT logid, pass, serverip, initdir, profname FROM profile ORDER BY rowid"),
            db);
        while (q.next())
            result.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString(), q.value(4).toString()});
    });
    return result;
}

inline QStringList columns() {
    QStringList names;
    withRawConnection([&names](QSqlDatabase& db) {
        const QSqlRecord record = db.record(QStringLiteral("profile"));
        for (int i = 0; i < record.count(); ++i)
            names.append(record.fieldName(i));
    });
    return names;
}

// Every byte of the file, to look for a password in clear anywhere in it (free pages included).
inline QByteArray fileBytes() {
    QFile file(ProfileStore::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void removeFile() {
    QFile::remove(ProfileStore::filePath());
}

// Adds a row as given, the password stored exactly as passed (an earlier version's plain value).
inline void addRaw(const RawProfile& p) {
    ProfileStore::ensureFile();
    Database db = Database::open(ProfileStore::filePath());
    db.execute(QStringLiteral("INSERT INTO [profile] VALUES (?, ?, ?, ?, ?)"),
               {p.logid, p.pass, p.serverip, p.initdir, p.profname});
}

// Adds a profile the way the program saves it (password protected).
inline void add(const QString& name, const QString& server, const QString& login, const QString& password,
                const QString& initDir = {}) {
    ProfileStore::ensureFile();
    Profile p;
    p.name = name;
    p.server = server;
    p.login = login;
    p.password = password;
    p.initDir = initDir;
    ProfileStore::insert(p);
}

} // namespace ProfileFixtures
