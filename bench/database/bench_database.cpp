// Times the statements the catalogue run and the photo search issue, on a real SQLite file:
//   bench_database [rows [indexed]]   (default 20000 rows, table without index)
// The catalogue run looks up every photo it finds and appends the missing ones; the photo search
// runs LIKE over the whole table. Never part of the test run.
#include "catalog/PhotologTable.h"
#include "database/Database.h"
#include "profiles/ProfileTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QString Lookup =
    QStringLiteral("SELECT * FROM [photolog] WHERE [fpath] = ? AND [filnm] = ? AND [serverip] = ?");

// One catalogue step: look the photo up, append it when missing.
void catalogue(Database& db, int i) {
    const QVariantList key{QStringLiteral("images/lot%1/").arg(i / 100),
                           QStringLiteral("item%1_chief.jpg").arg(i), QStringLiteral("ftp.example.com")};
    Recordset rs = db.openRecordset(Lookup, key);
    if (rs.isEmpty()) {
        rs.addNew();
        rs.setField(QStringLiteral("serverip"), key[2].toString());
        rs.setField(QStringLiteral("fpath"), key[0].toString());
        rs.setField(QStringLiteral("filnm"), key[1].toString());
        rs.update();
    }
}

double perStepMicroseconds(qint64 nanoseconds, int steps) {
    return static_cast<double>(nanoseconds) / 1000.0 / steps;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const bool indexed = argc > 2 && qstrcmp(argv[2], "indexed") == 0;
    QTemporaryDir dir;
    Database db = Database::create(dir.filePath(PhotologTable::File));
    db.execute(PhotologTable::Create);
    if (indexed)
        db.execute(PhotologTable::CreateIndex);
    std::printf("%s table\n", indexed ? "indexed" : "plain");

    // The first 500 steps one transaction each, as the run does them; the rest in one transaction.
    const int single = std::min(rows, 500);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < single; ++i)
        catalogue(db, i);
    const qint64 singleNs = clock.nsecsElapsed();
    clock.restart();
    {
        DatabaseTransaction transaction(db);
        for (int i = single; i < rows; ++i)
            catalogue(db, i);
        transaction.commit();
    }
    const qint64 groupedNs = clock.nsecsElapsed();
    std::printf("catalogue step, own transaction:     %8.1f us (%d steps)\n",
                perStepMicroseconds(singleNs, single), single);
    if (rows > single)
        std::printf("catalogue step, in one transaction:  %8.1f us (%d steps, table growing to %d rows)\n",
                    perStepMicroseconds(groupedNs, rows - single), rows - single, rows);

    // A second run over the same server finds every photo already there.
    clock.restart();
    for (int i = 0; i < 1000; ++i)
        catalogue(db, i * (rows / 1000));
    std::printf("lookup of a catalogued photo:        %8.1f us (table of %d rows)\n",
                perStepMicroseconds(clock.nsecsElapsed(), 1000), rows);

    struct Search {
        const char* name;
        QString statement;
        QString value;
    };
    const Search searches[] = {
        {"exact", QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] = ?"),
         QStringLiteral("ITEM777_CHIEF.JPG")},
        {"starts with", QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] LIKE ?"),
         QStringLiteral("item777*")},
        {"contains (few)", QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] LIKE ?"),
         QStringLiteral("*m1234_*")},
        {"contains (all)", QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] LIKE ?"),
         QStringLiteral("*IE*")},
    };
    for (const Search& search : searches) {
        clock.restart();
        Recordset rs = db.openRecordset(search.statement, {search.value});
        const int found = rs.recordCount();
        std::printf("photo search, %-15s        %8.1f ms (%d of %d rows)\n", search.name,
                    static_cast<double>(clock.nsecsElapsed()) / 1e6, found, rows);
    }
    return 0;
}
