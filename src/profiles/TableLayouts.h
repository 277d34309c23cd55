#pragma once

#include <QString>

// The tables of the program's two databases, in the dialect the engine translates.
namespace TableLayouts {

// profiles.mdb: five text columns in this order, no key and no index. `pass` holds the protected
// form of the password and has no width limit.
inline const QString ProfileFile = QStringLiteral("profiles.mdb");
inline const QString CreateProfileTable =
    QStringLiteral("CREATE TABLE [profile] ([logid] TEXT(30), [pass] MEMO, [serverip] TEXT(20), "
                   "[initdir] TEXT(70), [profname] TEXT(50))");

// photocat.mdb: three text columns and nothing else.
inline const QString CatalogFile = QStringLiteral("photocat.mdb");
inline const QString CreatePhotologTable =
    QStringLiteral("CREATE TABLE [photolog] ([serverip] TEXT(50),[fpath] TEXT(150),[filnm] TEXT(150))");

} // namespace TableLayouts
