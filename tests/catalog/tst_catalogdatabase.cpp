#include "Sandbox.h"
#include "catalog/CatalogDatabase.h"
#include "catalog/PhotologStore.h"
#include "catalog/PhotologTable.h"
#include "database/Database.h"
#include "database/DatabaseErrors.h"
#include "platform/Directories.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
QStringList rows(Database& db) {
    QStringList out;
    Recordset rs =
        db.openRecordset(QStringLiteral("SELECT * FROM [photolog] ORDER BY [serverip], [fpath], [filnm]"));
    for (; !rs.eof(); rs.moveNext())
        out << rs.field(QStringLiteral("serverip")) + QLatin1Char('|') + rs.field(QStringLiteral("fpath")) +
                   QLatin1Char('|') + rs.field(QStringLiteral("filnm"));
    return out;
}
} // namespace

class CatalogDatabaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The catalogue file is made whole with its table and index, and only when missing; a file
    // without the table is left as it is.
    void catalogueFileCreatedOnce() {
        const QString path = Directories::dataFile(QStringLiteral("photocat.mdb"));
        QFile::remove(path);
        DoCatalogDBCheck();
        QVERIFY(catalogHandle().isOpen());
        QCOMPARE(QDir(Directories::dataDir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("photocat.mdb")});
        QCOMPARE(catalogHandle().tableNames(), QStringList{QStringLiteral("photolog")});
        QSqlQuery index(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"),
                        catalogHandle().connection());
        QVERIFY(index.next());
        QVERIFY(PhotologStore(catalogHandle())
                    .addIfMissing(QStringLiteral("s"), QStringLiteral("/"), QStringLiteral("a.jpg")));
        QCOMPARE(catalogHandle().openRecordset(QStringLiteral("photolog")).fieldNames(),
                 (QStringList{"serverip", "fpath", "filnm"}));
        catalogHandle().close();

        DoCatalogDBCheck(); // there already: kept with its row
        Database kept = Database::open(path);
        QCOMPARE(rows(kept), QStringList{QStringLiteral("s|/|a.jpg")});
        kept.close();

        QFile::remove(path);
        Database::create(path).close();
        DoCatalogDBCheck();
        QCOMPARE(Database::open(path).tableNames(), QStringList());
        QFile::remove(path);
    }

    // Rows per server: a photo already catalogued for that server is not added again, another
    // server gets its own rows, and a value too long for its column leaves out only that photo.
    void addingRowsPerServer() {
        QTemporaryDir dir;
        Database db = Database::create(dir.filePath(QStringLiteral("photocat.mdb")));
        db.execute(QStringLiteral(
            "CREATE TABLE [photolog] ([serverip] TEXT(50),[fpath] TEXT(150),[filnm] TEXT(150))"));
        const QString longest = QString(146, QLatin1Char('n')) + QStringLiteral(".jpg");
        const QStringList found{"/photo.JPG", "images/photo.JPG", "/it's.jpg",
                                "/ a.jpg",    "/" + longest,      "/" + longest.left(146) + "x.jpg"};
        QList<int> counts;
        const CatalogAdditions first = addMissingPhotos(db, QStringLiteral("ftp.one"), found,
                                                        [&](const QString&, int count) { counts << count; });
        QCOMPARE(first.added, found.first(5));
        QCOMPARE(counts, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(first.tooLong.size(), 1);
        QCOMPARE(first.tooLong.first().entry, found.last());
        QVERIFY(rows(db).contains(QStringLiteral("ftp.one|/| a.jpg"))); // blanks kept

        const CatalogAdditions again = addMissingPhotos(db, QStringLiteral("ftp.one"), found);
        QVERIFY(again.added.isEmpty());

        const CatalogAdditions other = addMissingPhotos(db, QStringLiteral("ftp.two"), found.first(2));
        QCOMPARE(other.added, found.first(2));
        QCOMPARE(rows(db).filter(QStringLiteral("photo.JPG")),
                 (QStringList{"ftp.one|/|photo.JPG", "ftp.one|images/|photo.JPG", "ftp.two|/|photo.JPG",
                              "ftp.two|images/|photo.JPG"}));

        const CatalogAdditions longServer =
            addMissingPhotos(db, QString(51, QLatin1Char('s')), found.first(2));
        QVERIFY(longServer.added.isEmpty());
        QCOMPARE(longServer.tooLong.size(), 2);
    }

    // The run decides its photos a batch at a time instead of a lookup per photo: it must add exactly
    // what those lookups add, in the found order, whatever the case, alphabet or length of the names,
    // also when equal names fall into different batches.
    void addsWhatALookupPerPhotoWould_data() {
        QTest::addColumn<bool>("spread");
        QTest::newRow("in one batch") << false;
        QTest::newRow("each in a batch of its own") << true;
    }
    void addsWhatALookupPerPhotoWould() {
        QFETCH(bool, spread);
        const QString tooLong = QString(151, QLatin1Char('t'));
        const QString withNul = QStringLiteral("x") + QChar(0) + QStringLiteral("y.jpg");
        const QStringList existing{"ftp.one|/|Kite.jpg", "FTP.ONE|images/|Old.GIF", "ftp.two|/|b.jpg"};
        const QStringList named{"/kite.JPG",      // catalogued, in another case
                                "/\u212Aite.jpg", // a Kelvin sign: the same name
                                "IMAGES/old.gif", // catalogued, directory in another case
                                "/b.jpg",         // only another server has it
                                "/b.JPG",         // the one just added
                                "/a.jpg",
                                "a/a.jpg",
                                "/A.JPG",
                                "/abcdefghijklmnopq.jpg",
                                "/ABCDEFGHIJKLMNOPq.jpg", // equal beyond the first 16 letters
                                "/abcdefghijklmnop",      // a beginning of them
                                "/abcdefghijklmnopr.jpg",
                                "/\u00e4rger.jpg",
                                "/\u00c4RGER.JPG",
                                "/\u00e4rger",
                                "/arger.jpg",
                                "/" + withNul,
                                "/x",
                                "/" + tooLong,
                                "/" + tooLong.toUpper()};
        QStringList found;
        for (const QString& entry : named) {
            found << entry;
            for (qsizetype i = 1; spread && i < MissingPhotos::BatchSize; ++i)
                found << QStringLiteral("fill/%1.jpg").arg(found.size());
        }
        QTemporaryDir dir;
        auto catalogue = [&](const QString& name) {
            Database db = Database::create(dir.filePath(name));
            db.execute(PhotologTable::Create);
            db.execute(PhotologTable::CreateIndex);
            for (const QString& row : existing)
                db.execute(QStringLiteral("INSERT INTO [photolog] VALUES (?, ?, ?)"),
                           {row.section(u'|', 0, 0), row.section(u'|', 1, 1), row.section(u'|', 2, 2)});
            return db;
        };
        Database atOnce = catalogue(QStringLiteral("once.mdb"));
        const CatalogAdditions additions = addMissingPhotos(atOnce, QStringLiteral("ftp.one"), found);

        Database oneByOne = catalogue(QStringLiteral("each.mdb"));
        PhotologStore store(oneByOne);
        QStringList added;
        int refused = 0;
        DatabaseTransaction reference(oneByOne); // a disk sync per row would take minutes
        for (const QString& entry : found) {
            const auto [directory, name] = splitFoundEntry(entry);
            try {
                if (store.addIfMissing(QStringLiteral("ftp.one"), directory, name))
                    added << entry;
            } catch (const AppError& error) {
                QCOMPARE(error.number(), int(DatabaseError::FieldTooSmall));
                ++refused;
            }
        }
        reference.commit();
        QCOMPARE(additions.added, added);
        QCOMPARE(additions.tooLong.size(), refused);
        QCOMPARE(rows(atOnce), rows(oneByOne));
        // And what those lookups add, spelled out.
        added.removeIf([](const QString& entry) { return entry.startsWith(QLatin1String("fill/")); });
        QCOMPARE(added, (QStringList{"/b.jpg", "/a.jpg", "a/a.jpg", "/abcdefghijklmnopq.jpg",
                                     "/abcdefghijklmnop", "/abcdefghijklmnopr.jpg", "/\u00e4rger.jpg",
                                     "/\u00e4rger", "/arger.jpg", "/" + withNul, "/x"}));
        QCOMPARE(refused, 2);
    }
};

CORVALA_TEST_MAIN(CatalogDatabaseTest)
#include "tst_catalogdatabase.moc"
