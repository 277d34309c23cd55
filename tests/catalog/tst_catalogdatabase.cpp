#include "Sandbox.h"
#include "catalog/CatalogDatabase.h"
#include "catalog/PhotologStore.h"
#include "database/Database.h"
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
};

CORVALA_TEST_MAIN(CatalogDatabaseTest)
#include "tst_catalogdatabase.moc"
