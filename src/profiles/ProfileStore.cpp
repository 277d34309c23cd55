#include "profiles/ProfileStore.h"

#include "database/Database.h"
#include "platform/AppError.h"
#include "platform/Directories.h"
#include "platform/SecretProtection.h"
#include "profiles/ProfileTable.h"

#include <QFile>
#include <QFileInfo>

namespace ProfileStore {
namespace {
QString text(const QString& value) {
    return value.isNull() ? QString(QLatin1String("")) : value;
}

bool hasProfileTable(const Database& db) {
    return db.tableNames().contains(ProfileTable::Table, Qt::CaseInsensitive);
}

// A file written before holds server addresses of at most 20 characters. Its table is copied into
// one of today's layout, every row under its own row id, and takes the old one's place, all in one
// transaction: a failure leaves the file as it was. The file keeps its name, table and columns, so
// any reader of profiles.mdb opens it as before.
void widenServerColumn(Database& db) {
    const int width = db.declaredWidth(ProfileTable::Table, QStringLiteral("serverip"));
    if (width == 0 || width >= ProfileTable::ServerWidth)
        return;
    const QString wider = QStringLiteral("profile_widened");
    DatabaseTransaction transaction(db);
    db.execute(ProfileTable::create(wider));
    db.execute(QStringLiteral("INSERT INTO [%1] ([rowid], %2) SELECT [rowid], %2 FROM [profile]")
                   .arg(wider, ProfileTable::Columns));
    db.execute(QStringLiteral("DROP TABLE [profile]"));
    db.execute(QStringLiteral("ALTER TABLE [%1] RENAME TO [profile]").arg(wider));
    transaction.commit();
}

// The file, open for a change: in today's layout first.
Database openForWriting() {
    Database db = Database::open(filePath());
    widenServerColumn(db);
    return db;
}
} // namespace

QString filePath() {
    return Directories::dataFile(ProfileTable::File);
}

bool fileExists() {
    return QFileInfo(filePath()).isFile();
}

bool ensureFile() {
    const bool created = !fileExists();
    if (created) {
        // Created with the engine's general locale and closed, then opened again for the table.
        Database::create(filePath()).close();
    }
    Database db = Database::open(filePath());
    if (!hasProfileTable(db))
        db.execute(ProfileTable::create());
    else
        widenServerColumn(db);
    return created;
}

void removeIfEmpty() {
    try {
        if (fileExists() && load().empty())
            QFile::remove(filePath());
    } catch (const AppError&) {
        // A file that cannot be read is not ours to remove.
    }
}

void insertCreating(const Profile& profile, bool created) {
    try {
        insert(profile);
    } catch (...) {
        if (created)
            removeIfEmpty();
        throw;
    }
}

std::vector<Profile> load() {
    Database db = Database::open(filePath());
    Recordset rs = db.openRecordset(QStringLiteral("SELECT [rowid], * FROM [profile]"));
    std::vector<Profile> profiles;
    profiles.reserve(size_t(rs.recordCount()));
    for (; !rs.eof(); rs.moveNext()) {
        Profile p;
        p.rowId = rs.field(QStringLiteral("rowid")).toLongLong();
        p.server = rs.field(QStringLiteral("ServerIP"));
        p.login = rs.field(QStringLiteral("LogID"));
        try {
            p.password = unprotectSecret(rs.field(QStringLiteral("Pass")));
        } catch (const AppError&) {
            // One unreadable password must not hide this profile or any other.
            p.passwordUnreadable = true;
        }
        p.initDir = rs.field(QStringLiteral("InitDir"));
        p.name = rs.field(QStringLiteral("ProfName"));
        profiles.push_back(std::move(p));
    }
    return profiles;
}

void insert(const Profile& p) {
    Database db = openForWriting();
    db.execute(
        QStringLiteral("INSERT INTO [profile] ([logid], [pass], [serverip], [initdir], [profname]) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {text(p.login), text(protectSecret(p.password)), text(p.server), text(p.initDir), text(p.name)});
}

int update(const Profile& p) {
    Database db = openForWriting();
    return db.execute(
        QStringLiteral("UPDATE [profile] SET [logid] = ?, [pass] = ?, [serverip] = ?, [initdir] = ?, "
                       "[profname] = ? WHERE [rowid] = ?"),
        {text(p.login), text(protectSecret(p.password)), text(p.server), text(p.initDir), text(p.name),
         p.rowId});
}

int updateConnection(const Profile& p) {
    Database db = openForWriting();
    return db.execute(
        QStringLiteral("UPDATE [profile] SET [logid] = ?, [pass] = ?, [serverip] = ?, [initdir] = ? "
                       "WHERE [rowid] = ?"),
        {text(p.login), text(protectSecret(p.password)), text(p.server), text(p.initDir), p.rowId});
}

int remove(qint64 rowId) {
    Database db = Database::open(filePath());
    return db.execute(QStringLiteral("DELETE * FROM [profile] WHERE [rowid] = ?"), {rowId});
}

void saveNamed(const Profile& profile) {
    const bool created = ensureFile();
    for (const Profile& existing : load()) {
        if (existing.name == profile.name) {
            Profile changed = profile;
            changed.rowId = existing.rowId;
            update(changed);
            return;
        }
    }
    insertCreating(profile, created);
}

} // namespace ProfileStore
