#pragma once

#include <QString>

// photocat.mdb, in the dialect the database engine translates.
namespace PhotologTable {

// Three text columns. The index changes no result; it turns the catalogue run's lookup of every
// photo from a walk through the whole table into a search.
inline const QString File = QStringLiteral("photocat.mdb");
inline const QString Create =
    QStringLiteral("CREATE TABLE [photolog] ([serverip] TEXT(50),[fpath] TEXT(150),[filnm] TEXT(150))");
inline const QString CreateIndex = QStringLiteral("CREATE INDEX [photolog_filnm] ON [photolog] ([filnm])");

} // namespace PhotologTable
