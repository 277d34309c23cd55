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

// photocat.mdb: three text columns. The index changes no result; it turns the catalogue run's
// lookup of every photo from a walk through the whole table into a search.
inline const QString CatalogFile = QStringLiteral("photocat.mdb");
inline const QString CreatePhotologTable =
    QStringLiteral("CREATE TABLE [photolog] ([serverip] TEXT(50),[fpath] TEXT(150),[filnm] TEXT(150))");
inline const QString CreatePhotologIndex =
    QStringLiteral("CREATE INDEX [photolog_filnm] ON [photolog] ([filnm])");

} // namespace TableLayouts
