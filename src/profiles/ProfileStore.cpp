#include "profiles/ProfileStore.h"

#include "database/Database.h"
#include "platform/AppError.h"
#include "platform/Directories.h"
#include "platform/SecretProtection.h"
#include "profiles/ProfileTable.h"

#include <QFileInfo>

namespace ProfileStore {
namespace {
QString text(const QString& value) {
    return value.isNull() ? QString(QLatin1String("")) : value;
}

bool hasProfileTable(const Database& db) {
    return db.tableNames().contains(QStringLiteral("profile"), Qt::CaseInsensitive);
}
} // namespace

QString filePath() {
    return Directories::dataFile(ProfileTable::File);
}

bool fileExists() {
    return QFileInfo(filePath()).isFile();
}

void ensureFile() {
    if (!fileExists()) {
        // Created with the engine's general locale and closed, then opened again for the table.
        Database::create(filePath()).close();
    }
    Database db = Database::open(filePath());
    if (!hasProfileTable(db))
        db.execute(ProfileTable::Create);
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
    Database db = Database::open(filePath());
    db.execute(
        QStringLiteral("INSERT INTO [profile] ([logid], [pass], [serverip], [initdir], [profname]) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {text(p.login), text(protectSecret(p.password)), text(p.server), text(p.initDir), text(p.name)});
}

int update(const Profile& p) {
    Database db = Database::open(filePath());
    return db.execute(
        QStringLiteral("UPDATE [profile] SET [logid] = ?, [pass] = ?, [serverip] = ?, [initdir] = ?, "
                       "[profname] = ? WHERE [rowid] = ?"),
        {text(p.login), text(protectSecret(p.password)), text(p.server), text(p.initDir), text(p.name),
         p.rowId});
}

int updateConnection(const Profile& p) {
    Database db = Database::open(filePath());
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
    ensureFile();
    for (const Profile& existing : load()) {
        if (existing.name == profile.name) {
            Profile changed = profile;
            changed.rowId = existing.rowId;
            update(changed);
            return;
        }
    }
    insert(profile);
}

} // namespace ProfileStore
