#pragma once

#include <QString>

// profiles.mdb, in the dialect the database engine translates.
namespace ProfileTable {

// Five text columns in this order, no key and no index. `pass` holds the protected form of the
// password and has no width limit.
inline const QString File = QStringLiteral("profiles.mdb");
inline const QString Create =
    QStringLiteral("CREATE TABLE [profile] ([logid] TEXT(30), [pass] MEMO, [serverip] TEXT(20), "
                   "[initdir] TEXT(70), [profname] TEXT(50))");

} // namespace ProfileTable
