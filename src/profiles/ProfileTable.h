#pragma once

#include <QString>

// profiles.mdb, in the dialect the database engine translates.
namespace ProfileTable {

// Five text columns in this order, no key and no index. `pass` holds the protected form of the
// password and has no width limit.
//
// `serverip` holds the address as typed: a host name of up to 253 characters with its scheme
// ("ftpes://") and port (":65535"). Files written before declared it 20 wide; ProfileStore widens
// their table when it first writes to them.
inline const QString File = QStringLiteral("profiles.mdb");
inline const QString Table = QStringLiteral("profile");
inline constexpr int ServerWidth = 300;
inline const QString Columns = QStringLiteral("[logid], [pass], [serverip], [initdir], [profname]");
inline QString create(const QString& table = Table) {
    return QStringLiteral("CREATE TABLE [%1] ([logid] TEXT(30), [pass] MEMO, [serverip] TEXT(%2), "
                          "[initdir] TEXT(70), [profname] TEXT(50))")
        .arg(table)
        .arg(ServerWidth);
}

} // namespace ProfileTable
