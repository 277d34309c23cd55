/*
 * Qt Test suite that checks the Database, Recordset, PreparedStatement and DatabaseTransaction
 * wrappers against one database file at a fixed data path. init deletes that file before every
 * test function, and cleanup fails if any Qt SQL connection name is still registered, so every
 * handle a test opens is expected to give up its connection by the time its locals are gone. Tests
 * create the file with Database::create and build tables from ProfileTable or PhotologTable. They
 * then run statements, read results through Recordset, and compare the error numbers and
 * descriptions captured by errorNumberOf with DatabaseError codes. Data-driven tests pair a _data
 * slot, which adds named rows, with the slot of the same name, which reads each row through
 * QFETCH.
 */
#include "ErrorCapture.h"
#include "Sandbox.h"
#include "catalog/PhotologTable.h"
#include "database/Database.h"
#include "database/DatabaseErrors.h"
#include "database/PreparedStatement.h"
#include "platform/Directories.h"
#include "profiles/ProfileTable.h"

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlTableModel>
#include <QtTest>
#include <functional>

namespace {

// Counts every row of a table by opening a SELECT * on it and reading recordCount. The name goes
// between brackets exactly as given, so callers pass plain table names.
int rowCount(Database& db, const QString& table) {
    return db.openRecordset(QStringLiteral("SELECT * FROM [%1]").arg(table)).recordCount();
}

} // namespace

// Qt Test runs each private slot as one test, with init before it and cleanup after it. A slot
// ending in _data supplies the rows for the slot of the same name without that suffix.
class TestDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createOpenAndClose();
    void openRefusesWhatIsNoDatabase();
    void handlesHaveTheirOwnConnections();
    void profileRowsReadByNameInAnyCase();
    void recordsetMoves();
    void rowsReadBackAsStored();
    void valuesRoundTripAndMatchExactly_data();
    void valuesRoundTripAndMatchExactly();
    void likePatternsFromTheProgram_data();
    void likePatternsFromTheProgram();
    void comparisonsIgnoreCaseInEveryAlphabet_data();
    void comparisonsIgnoreCaseInEveryAlphabet();
    void widthsAreEnforcedAndNothingIsWritten_data();
    void widthsAreEnforcedAndNothingIsWritten();
    void passHasNoLimit();
    void addNewAppendsOneRow();
    void deleteStarRemovesEveryMatchingRow();
    void engineErrorsAreClear();
    void placeholdersMustMatchValues();
    void dataBoundModelIsHeldToTheWidths();
    void openResultHoldsNoLock();
    void transactionCommitsOrRollsBack();
    void preparedStatementRunsAgainAndAgain_data();
    void preparedStatementRunsAgainAndAgain();

private:
    // Path of the database file every test works on. init sets it again before each test.
    QString m_path;
};

// Removing any file left by an earlier test lets Database::create succeed instead of failing with
// DatabaseExists.
void TestDatabase::init() {
    m_path = Directories::dataFile(QStringLiteral("test.mdb"));
    QFile::remove(m_path);
}

// Catches a handle that kept its named connection after the test function returned and destroyed
// its locals.
void TestDatabase::cleanup() {
    QVERIFY2(QSqlDatabase::connectionNames().isEmpty(), "a handle left its connection behind");
}

// The inner block ends db's lifetime before the second create. The later checks therefore see only
// the file, with no first handle still open on it.
void TestDatabase::createOpenAndClose() {
    {
        Database db = Database::create(m_path);
        QVERIFY(db.isOpen());
        QCOMPARE(db.path(), m_path);
        QVERIFY2(QFileInfo(m_path).size() > 0, "a created database is a real file at once");
        db.execute(ProfileTable::create());
        db.close();
        QVERIFY(!db.isOpen());
        // A second close on a closed handle is accepted. Running a statement on that handle is
        // then reported as ObjectInvalid.
        db.close(); // harmless
        QCOMPARE(errorNumberOf([&] { db.execute(QStringLiteral("DELETE * FROM [profile]")); }),
                 DatabaseError::ObjectInvalid);
    }
    QString description;
    // Creating over an existing file fails with DatabaseExists, and the description names the
    // path.
    QCOMPARE(errorNumberOf([&] { Database::create(m_path); }, &description), DatabaseError::DatabaseExists);
    QVERIFY(description.contains(m_path));

    // Reopening lists exactly the one table created earlier, which shows that create wrote it to
    // the file.
    Database again = Database::open(m_path);
    QCOMPARE(again.tableNames(), QStringList{QStringLiteral("profile")});

    const QString missing = Directories::dataFile(QStringLiteral("missing.mdb"));
    // The description for a missing file is compared word for word, so its wording is part of what
    // callers may rely on.
    QCOMPARE(errorNumberOf([&] { Database::open(missing); }, &description), DatabaseError::FileNotFound);
    QCOMPARE(description, QStringLiteral("Couldn't find file '%1'.").arg(missing));
    QVERIFY2(!QFileInfo::exists(missing), "opening must not create a file");
    // A path under directories that don't exist fails as PathNotValid rather than FileNotFound.
    QCOMPARE(
        errorNumberOf([&] { Database::create(Directories::dataFile(QStringLiteral("no/such/dir/x.mdb"))); }),
        DatabaseError::PathNotValid);
}

// 4096 bytes of 'x' make a nonempty file that is no database: open reports UnrecognizedFormat and
// names the path. A directory passed as the path is reported as FileNotFound instead.
void TestDatabase::openRefusesWhatIsNoDatabase() {
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    QString description;
    QCOMPARE(errorNumberOf([&] { Database::open(m_path); }, &description), DatabaseError::UnrecognizedFormat);
    QVERIFY(description.contains(m_path));
    QCOMPARE(errorNumberOf([&] { Database::open(Directories::dataDir()); }), DatabaseError::FileNotFound);
}

// Two handles on one file register two connection names. Closing one removes only its own name,
// and the row it wrote is visible through the other handle. Moving a Database hands over the open
// connection: the moved-from handle reports closed, and cleanup still finds no names left.
void TestDatabase::handlesHaveTheirOwnConnections() {
    Database first = Database::create(m_path);
    first.execute(PhotologTable::Create);
    Database second = Database::open(m_path);
    QCOMPARE(QSqlDatabase::connectionNames().size(), 2);
    second.execute(QStringLiteral("INSERT INTO [photolog] VALUES (?, ?, ?)"),
                   {QStringLiteral("ftp.example.com"), QStringLiteral("/"), QStringLiteral("a.jpg")});
    second.close();
    QCOMPARE(QSqlDatabase::connectionNames().size(), 1);
    QCOMPARE(rowCount(first, QStringLiteral("photolog")), 1);

    Database moved = std::move(first);
    QVERIFY(moved.isOpen());
    QVERIFY(!first.isOpen());
    QCOMPARE(rowCount(moved, QStringLiteral("photolog")), 1);
}

// Field lookups ignore the case of the name asked for, while fieldNames returns the names as the
// table declares them.
void TestDatabase::profileRowsReadByNameInAnyCase() {
    Database db = Database::create(m_path);
    db.execute(ProfileTable::create());
    db.execute(QStringLiteral("INSERT INTO [profile] ([logid], [pass], [serverip], [initdir], [profname]) "
                              "VALUES (?, ?, ?, ?, ?)"),
               {QStringLiteral("me"), QStringLiteral("secret"), QStringLiteral("ftp.example.com"), QString(),
                QStringLiteral("Home")});

    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM [profile]"));
    QCOMPARE(rs.fieldNames(),
             (QStringList{QStringLiteral("logid"), QStringLiteral("pass"), QStringLiteral("serverip"),
                          QStringLiteral("initdir"), QStringLiteral("profname")}));
    QCOMPARE(rs.field(QStringLiteral("LogID")), QStringLiteral("me"));
    QCOMPARE(rs.field(QStringLiteral("Pass")), QStringLiteral("secret"));
    QCOMPARE(rs.field(QStringLiteral("SERVERIP")), QStringLiteral("ftp.example.com"));
    QCOMPARE(rs.field(QStringLiteral("ProfName")), QStringLiteral("Home"));
    // A value bound as a null text is stored empty, and found as empty.
    QCOMPARE(rs.field(QStringLiteral("InitDir")), QStringLiteral(""));
    // A QString built from an empty Latin-1 literal is empty but not null. Binding it finds the
    // row whose initdir was bound as a null text.
    QCOMPARE(db.openRecordset(QStringLiteral("SELECT * FROM [profile] WHERE [initdir] = ?"),
                              {QString(QLatin1String(""))})
                 .recordCount(),
             1);
    // A table's name alone opens all of its rows.
    QCOMPARE(db.openRecordset(QStringLiteral("[profile]")).recordCount(), 1);
    // An unknown field name raises ItemNotFound, and the description quotes the name.
    QString description;
    QCOMPARE(errorNumberOf([&] { rs.field(QStringLiteral("password")); }, &description),
             DatabaseError::ItemNotFound);
    QVERIFY(description.contains(QLatin1String("'password'")));

    // Once its database is closed, a recordset refuses reads with ObjectInvalid instead of
    // returning its cached row.
    db.close();
    QCOMPARE(errorNumberOf([&] { rs.field(QStringLiteral("logid")); }), DatabaseError::ObjectInvalid);
}

// Walks three rows in name order. After eof, both moveNext and field raise NoCurrentRecord, and
// moveFirst returns to the first row. An empty result is isEmpty and eof at once, refuses
// moveFirst, and still lists photolog's three columns. A default-constructed Recordset is
// ObjectInvalid.
void TestDatabase::recordsetMoves() {
    Database db = Database::create(m_path);
    db.execute(PhotologTable::Create);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        db.execute(QStringLiteral("INSERT INTO [photolog] VALUES ('s', '/', ?)"),
                   {QString::fromLatin1(name)});

    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM [photolog] ORDER BY [filnm]"));
    QVERIFY(!rs.isEmpty());
    QCOMPARE(rs.recordCount(), 3);
    QStringList seen;
    for (; !rs.eof(); rs.moveNext())
        seen << rs.field(QStringLiteral("filnm"));
    QCOMPARE(seen, (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    QCOMPARE(errorNumberOf([&] { rs.moveNext(); }), DatabaseError::NoCurrentRecord);
    QCOMPARE(errorNumberOf([&] { rs.field(QStringLiteral("filnm")); }), DatabaseError::NoCurrentRecord);
    rs.moveFirst();
    QCOMPARE(rs.field(QStringLiteral("filnm")), QStringLiteral("a.jpg"));

    Recordset none = db.openRecordset(QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] = ?"),
                                      {QStringLiteral("zzz")});
    QVERIFY(none.isEmpty());
    QCOMPARE(none.recordCount(), 0);
    QVERIFY(none.eof());
    QCOMPARE(errorNumberOf([&] { none.moveFirst(); }), DatabaseError::NoCurrentRecord);
    QCOMPARE(none.fieldNames().size(), 3);

    QCOMPARE(errorNumberOf([&] { Recordset().recordCount(); }), DatabaseError::ObjectInvalid);
}

// Inserts rows with awkward values and reads them back twice in rowid order, comparing every cell.
void TestDatabase::rowsReadBackAsStored() {
    Database db = Database::create(m_path);
    db.execute(PhotologTable::Create);
    // Repeated cells, a NULL between equal texts, empty texts, a text longer than 127 bytes.
    const QString longPath = QString(70, QChar(0x00E4)) + QLatin1Char('/');
    const QList<QStringList> rows{{"s", "/", "a.jpg"},     {"s", "/", "a.jpg"},      {"s", QString(), ""},
                                  {"s", "/", ""},          {"t", longPath, "ä.jpg"}, {"t", longPath, "ä.jpg"},
                                  {"s", longPath, "B.GIF"}};
    for (const QStringList& row : rows) {
        // A null path is left out of the column list, so fpath gets no value for that row. The
        // read loop expects that cell to come back as an empty string.
        if (row[1].isNull())
            db.execute(QStringLiteral("INSERT INTO [photolog] ([serverip], [filnm]) VALUES (?, ?)"),
                       {row[0], row[2]});
        else
            db.execute(QStringLiteral("INSERT INTO [photolog] VALUES (?, ?, ?)"), {row[0], row[1], row[2]});
    }

    // The test relies on rowid order matching insertion order. The computed column n is read
    // through field like a stored column.
    Recordset rs =
        db.openRecordset(QStringLiteral("SELECT *, length([filnm]) AS n FROM [photolog] ORDER BY [rowid]"));
    QCOMPARE(rs.recordCount(), int(rows.size()));
    // Going through the rows twice checks that moveFirst after eof gives back exactly the same
    // values in the same order.
    for (int pass = 0; pass < 2; ++pass) { // the second time after moveFirst
        for (const QStringList& row : rows) {
            QCOMPARE(rs.field(QStringLiteral("serverip")), row[0]);
            QCOMPARE(rs.field(QStringLiteral("fpath")), row[1].isNull() ? QStringLiteral("") : row[1]);
            QCOMPARE(rs.field(QStringLiteral("filnm")), row[2]);
            // n is compared with the UTF-16 length of the name. For "ä.jpg" that is 5, so length
            // counts characters and not UTF-8 bytes, which would give 6.
            QCOMPARE(rs.field(QStringLiteral("n")), QString::number(row[2].size()));
            rs.moveNext();
        }
        QVERIFY(rs.eof());
        rs.moveFirst();
    }

    // Numbers and bytes read as their text.
    Recordset values = db.openRecordset(QStringLiteral("SELECT 1.5 AS f, 7 AS i, CAST('ab' AS BLOB) AS b"));
    // A real reads as "1.5", an integer as "7", and a blob made from 'ab' as the text "ab".
    QCOMPARE(values.field(QStringLiteral("f")), QStringLiteral("1.5"));
    QCOMPARE(values.field(QStringLiteral("i")), QStringLiteral("7"));
    QCOMPARE(values.field(QStringLiteral("b")), QStringLiteral("ab"));
}

// Each value holds a character that quoting, escaping or a wildcard could treat specially. Its
// near miss must never be matched by it.
void TestDatabase::valuesRoundTripAndMatchExactly_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("nearMiss"); // what a wildcard in the value would wrongly match

    QTest::newRow("apostrophe") << "O'Brien's.jpg"
                                << "OBriens.jpg";
    QTest::newRow("percent") << "100%.jpg"
                             << "100x.jpg";
    QTest::newRow("underscore") << "a_b.jpg"
                                << "axb.jpg";
    QTest::newRow("star") << "star*.jpg"
                          << "starry.jpg";
    QTest::newRow("question mark") << "what?.jpg"
                                   << "whatx.jpg";
    QTest::newRow("brackets") << "[1].jpg"
                              << "1.jpg";
    QTest::newRow("backslash") << R"(back\slash.jpg)"
                               << "backslash.jpg";
    // A value shaped like a second statement must be stored as plain text. The checks below then
    // still find both rows.
    QTest::newRow("statement text") << "x'); DELETE * FROM [photolog]; --"
                                    << "x";
    QTest::newRow("non-ASCII") << "Ärger – ü.jpg"
                               << "Arger - u.jpg";
}

// Stores the value in all three columns of one row and the near miss in another. Equality on all
// three columns must return exactly the first row, unchanged. The UPDATE and DELETE each report
// one affected row, which leaves only the near-miss row.
void TestDatabase::valuesRoundTripAndMatchExactly() {
    QFETCH(QString, value);
    QFETCH(QString, nearMiss);
    Database db = Database::create(m_path);
    db.execute(PhotologTable::Create);
    const QString insert =
        QStringLiteral("INSERT INTO [photolog] ([serverip], [fpath], [filnm]) VALUES (?, ?, ?)");
    db.execute(insert, {value, value, value});
    db.execute(insert, {nearMiss, nearMiss, nearMiss});

    Recordset rs = db.openRecordset(
        QStringLiteral("SELECT * FROM [photolog] WHERE [fpath] = ? AND [filnm] = ? AND [serverip] = ?"),
        {value, value, value});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.field(QStringLiteral("filnm")), value);
    QCOMPARE(rs.field(QStringLiteral("fpath")), value);
    QCOMPARE(rs.field(QStringLiteral("serverip")), value);
    QCOMPARE(rowCount(db, QStringLiteral("photolog")), 2);

    QCOMPARE(db.execute(QStringLiteral("UPDATE [photolog] SET [fpath] = ? WHERE [filnm] = ?"),
                        {QStringLiteral("images/"), value}),
             1);
    QCOMPARE(db.execute(QStringLiteral("DELETE * FROM [photolog] WHERE [filnm] = ?"), {value}), 1);
    QCOMPARE(rowCount(db, QStringLiteral("photolog")), 1);
}

// Patterns use "*" for any run and "?" for one character, treat "%" and "_" as literal, and ignore
// case. For example, "*ie*" finds "chief.jpg" and, by folding, "Pie_2.JPG".
void TestDatabase::likePatternsFromTheProgram_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("found");

    // The photo search builds "*" + text + "*" and text + "*"; what the user typed keeps its meaning.
    QTest::newRow("contains ie") << "*ie*" << QStringList{"chief.jpg", "Pie_2.JPG"};
    QTest::newRow("starts with, any case") << "CH*" << QStringList{"chief.jpg"};
    // In "Pie", "p" then any one character then "e" matches, and "chief" has no "p" at all.
    QTest::newRow("a typed ? is one character") << "*p?e*" << QStringList{"Pie_2.JPG"};
    QTest::newRow("a typed * is any characters") << "*1*%*" << QStringList{"100%.gif"};
    QTest::newRow("percent is literal") << "*%*" << QStringList{"100%.gif"};
    QTest::newRow("underscore is literal") << "*_*" << QStringList{"Pie_2.JPG"};
    QTest::newRow("apostrophe") << "*'s*" << QStringList{"Bob's.jpg"};
    // Without wildcards the whole name must match, so "chief" alone finds nothing.
    QTest::newRow("exact text without wildcards") << "chief" << QStringList{};
    QTest::newRow("no match") << "*zebra*" << QStringList{};
    // The row inserted with no name never matches, not even "*".
    QTest::newRow("any name, and no row without one")
        << "*"
        << QStringList{"chief.jpg",
                       "Pie_2.JPG",
                       "100%.gif",
                       "Bob's.jpg",
                       "plain.gif",
                       "Ärger.jpg",
                       "tag\u212Aite.gif",
                       "a longer name, mostly plain: \u00fc.gif",
                       "a longer name, all plain.jpg"};
    // ASCII literals and "*" are matched over the stored bytes; these rows hold the ways out of that.
    QTest::newRow("whole name, any case") << "PLAIN.GIF" << QStringList{"plain.gif"};
    // Patterns longer than the name fail cleanly instead of reading past its end.
    QTest::newRow("pattern longer than the name") << "plain.gif.*" << QStringList{};
    QTest::newRow("literal run longer than the name") << "*plain.gif.bak*" << QStringList{};
    QTest::newRow("empty pattern") << "" << QStringList{};
    // "[*]" stands for a literal star, and none of the stored names holds one.
    QTest::newRow("a typed [*] is a star") << "*[*]*" << QStringList{};
    QTest::newRow("ends with, a name beyond ASCII")
        << "*.JPG"
        << QStringList{"chief.jpg", "Pie_2.JPG", "Bob's.jpg", "Ärger.jpg", "a longer name, all plain.jpg"};
    // "a longer name" contains "lon-ger", so both long names match alongside "Ärger.jpg".
    QTest::newRow("run after a letter beyond ASCII")
        << "*ger*"
        << QStringList{"Ärger.jpg", "a longer name, mostly plain: \u00fc.gif",
                       "a longer name, all plain.jpg"};
    QTest::newRow("run before a letter beyond ASCII") << "*ag*" << QStringList{"tag\u212Aite.gif"};
    // The single "?" must cover the whole of "Ä" for "rger" to line up after it.
    QTest::newRow("a typed ? over a letter beyond ASCII") << "?rger*" << QStringList{"Ärger.jpg"};
    QTest::newRow("run folded from beyond ASCII") << "*kit*" << QStringList{"tag\u212Aite.gif"};
    QTest::newRow("starts with, folded from beyond ASCII") << "TAGK*" << QStringList{"tag\u212Aite.gif"};
    QTest::newRow("several runs in order") << "p*n*.g*" << QStringList{"plain.gif"};
    // Runs must appear in the order typed, so "gif" before "plain" matches nothing.
    QTest::newRow("runs out of order") << "*gif*plain*" << QStringList{};
    // Long names are passed eight bytes at a time up to a possible start or a byte beyond ASCII.
    QTest::newRow("run in a later block")
        << "*PLAIN:*" << QStringList{"a longer name, mostly plain: \u00fc.gif"};
    QTest::newRow("run after a later byte beyond ASCII")
        << "*.gi*"
        << QStringList{"100%.gif", "plain.gif", "tag\u212Aite.gif",
                       "a longer name, mostly plain: \u00fc.gif"};
    QTest::newRow("run straddling two blocks")
        << "*name,*"
        << QStringList{"a longer name, mostly plain: \u00fc.gif", "a longer name, all plain.jpg"};
    // In "a longer name", the first eight bytes are "a longer", so the run "R NAME" starts on the
    // eighth byte and goes on into the next eight.
    QTest::newRow("run at a block's eighth byte")
        << "*R NAME*"
        << QStringList{"a longer name, mostly plain: \u00fc.gif", "a longer name, all plain.jpg"};
    // "mostly plai" matches and only the final "d" differs, so a partly matched run must not
    // count.
    QTest::newRow("first two bytes without the rest") << "*mostly plaid*" << QStringList{};
    // The last typed run reaches the end of the name.
    QTest::newRow("contains, the run at the name's end")
        << "*gif*"
        << QStringList{"100%.gif", "plain.gif", "tag\u212Aite.gif",
                       "a longer name, mostly plain: \u00fc.gif"};
    QTest::newRow("starts with the whole name") << "plain.gif*" << QStringList{"plain.gif"};
    QTest::newRow("ends with the whole name") << "*plain.gif" << QStringList{"plain.gif"};
}

// Inserts nine names and one row with no name, then collects the matches in ORDER BY filnm order.
// The expected list is sorted case-insensitively before the comparison, so the test assumes the
// engine orders these names the same way.
void TestDatabase::likePatternsFromTheProgram() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, found);
    Database db = Database::create(m_path);
    db.execute(PhotologTable::Create);
    for (const char* name : {"chief.jpg", "Pie_2.JPG", "100%.gif", "Bob's.jpg", "plain.gif", "Ärger.jpg",
                             "tag\u212Aite.gif", // a Kelvin sign, which folds to "k"
                             "a longer name, mostly plain: \u00fc.gif", "a longer name, all plain.jpg"})
        db.execute(QStringLiteral("INSERT INTO [photolog] VALUES ('s', '/', ?)"), {QString::fromUtf8(name)});
    db.execute(QStringLiteral("INSERT INTO [photolog] ([serverip]) VALUES ('s')")); // no name: NULL

    Recordset rs = db.openRecordset(
        QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] LIKE ? ORDER BY [filnm]"), {pattern});
    QStringList names;
    for (; !rs.eof(); rs.moveNext())
        names << rs.field(QStringLiteral("filnm"));
    found.sort(Qt::CaseInsensitive);
    QCOMPARE(names, found);
}

// Runs the same checks with and without PhotologTable::CreateIndex.
void TestDatabase::comparisonsIgnoreCaseInEveryAlphabet_data() {
    QTest::addColumn<bool>("indexed");
    QTest::newRow("plain table") << false;
    QTest::newRow("indexed table") << true; // the index is ordered by the same comparison
}

// Equality, LIKE and ORDER BY all fold case beyond ASCII: "ärger.JPG" equals "Ärger.jpg" and
// "σοφια.GIF" equals "ΣΟΦΙΑ.gif". Accents are not dropped, though, so "arger.jpg" matches nothing.
// All five rows carry the mixed-case host, and a lowercase host must find each of them.
void TestDatabase::comparisonsIgnoreCaseInEveryAlphabet() {
    QFETCH(bool, indexed);
    Database db = Database::create(m_path);
    db.execute(PhotologTable::Create);
    if (indexed)
        db.execute(PhotologTable::CreateIndex);
    for (const char* name : {"CHIEF.JPG", "Ärger.jpg", "ΣΟΦΙΑ.gif", "b.gif", "a.gif"})
        db.execute(QStringLiteral("INSERT INTO [photolog] VALUES ('Ftp.Example.COM', '/', ?)"),
                   {QString::fromUtf8(name)});

    auto count = [&](const QString& where, const QString& value) {
        return db.openRecordset(QStringLiteral("SELECT * FROM [photolog] WHERE ") + where, {value})
            .recordCount();
    };
    QCOMPARE(count(QStringLiteral("[filnm] = ?"), QStringLiteral("chief.jpg")), 1);
    QCOMPARE(count(QStringLiteral("[filnm] = ?"), QStringLiteral("ärger.JPG")), 1);
    QCOMPARE(count(QStringLiteral("[filnm] = ?"), QString::fromUtf8("σοφια.GIF")), 1);
    QCOMPARE(count(QStringLiteral("[filnm] LIKE ?"), QStringLiteral("ä*")), 1);
    QCOMPARE(count(QStringLiteral("[filnm] LIKE ?"), QString::fromUtf8("*οφ?α*")), 1);
    QCOMPARE(count(QStringLiteral("[serverip] = ?"), QStringLiteral("ftp.example.com")), 5);
    QCOMPARE(count(QStringLiteral("[filnm] = ?"), QStringLiteral("arger.jpg")), 0);

    Recordset sorted = db.openRecordset(QStringLiteral("SELECT * FROM [photolog] ORDER BY [filnm]"));
    QStringList order;
    for (; !sorted.eof(); sorted.moveNext())
        order << sorted.field(QStringLiteral("filnm"));
    // Sorting ignores case, so "CHIEF.JPG" comes after "a.gif" and "b.gif". Under a plain byte
    // order, 'C' (0x43) would sort before 'a' (0x61).
    QCOMPARE(order.mid(0, 3), (QStringList{"a.gif", "b.gif", "CHIEF.JPG"}));

    // Every letter, the last ones of the alphabet included.
    db.execute(QStringLiteral("INSERT INTO [photolog] VALUES ('s', '/', ?)"), {QStringLiteral("ZOO.GIF")});
    QCOMPARE(count(QStringLiteral("[filnm] = ?"), QStringLiteral("zoo.gif")), 1);
    // The full uppercase alphabet must equal, and LIKE-match, its lowercase form, so every letter
    // from A to Z folds.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    db.execute(QStringLiteral("INSERT INTO [photolog] VALUES ('s', '/', ?)"), {alphabet});
    QCOMPARE(count(QStringLiteral("[filnm] = ?"), alphabet.toLower()), 1);
    QCOMPARE(count(QStringLiteral("[filnm] LIKE ?"), alphabet.toLower()), 1);
}

// Each row names a profile column and the width the table is expected to declare for it.
void TestDatabase::widthsAreEnforcedAndNothingIsWritten_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("width");

    QTest::newRow("logid") << "logid" << 30;
    QTest::newRow("serverip") << "serverip" << ProfileTable::ServerWidth;
    QTest::newRow("initdir") << "initdir" << 70;
    QTest::newRow("profname") << "profname" << 50;
}

// declaredWidth finds table and column regardless of case, and returns 0 for pass, which has no
// limit. Exactly width characters are accepted: for logid, 30 é, which is 60 bytes in UTF-8. One
// more character raises FieldTooSmall with a fixed description, and the row count stays at 1.
void TestDatabase::widthsAreEnforcedAndNothingIsWritten() {
    QFETCH(QString, column);
    QFETCH(int, width);
    Database db = Database::create(m_path);
    db.execute(ProfileTable::create());
    QCOMPARE(db.declaredWidth(QStringLiteral("PROFILE"), column.toUpper()), width);
    QCOMPARE(db.declaredWidth(QStringLiteral("profile"), QStringLiteral("pass")), 0);
    const QString insert = QStringLiteral("INSERT INTO [profile] ([%1]) VALUES (?)").arg(column);

    // Characters are counted, not bytes.
    db.execute(insert, {QString(width, QChar(0x00E9))});
    QCOMPARE(rowCount(db, QStringLiteral("profile")), 1);

    QString description;
    QCOMPARE(errorNumberOf([&] { db.execute(insert, {QString(width + 1, u'x')}); }, &description),
             DatabaseError::FieldTooSmall);
    QCOMPARE(description,
             QStringLiteral("The field is too small to accept the amount of data you attempted to add. "
                            "Field '%1' holds at most %2 characters.")
                 .arg(column)
                 .arg(width));
    QCOMPARE(rowCount(db, QStringLiteral("profile")), 1);

    // A NUL counts like any other character, inside the value or at its end.
    for (const QString& withNul :
         {QString(10, u'x') + QChar(0) + QString(width, u'x'), QString(width, u'x') + QChar(0)})
        QCOMPARE(errorNumberOf([&] { db.execute(insert, {withNul}); }), DatabaseError::FieldTooSmall);
    QCOMPARE(rowCount(db, QStringLiteral("profile")), 1);

    // An update that would overflow changes no row, not even the ones it could fit.
    db.execute(insert, {QStringLiteral("short")});
    // The table holds the full-width é row and "short". Appending "xx" would fit "short" (7
    // characters for logid) but would overflow the full row, and the whole statement fails, so
    // "short" is still found unchanged.
    QCOMPARE(errorNumberOf([&] {
                 db.execute(QStringLiteral("UPDATE [profile] SET [%1] = [%1] || ?").arg(column),
                            {QStringLiteral("xx")});
             }),
             DatabaseError::FieldTooSmall);
    QCOMPARE(db.openRecordset(QStringLiteral("SELECT * FROM [profile] WHERE [%1] = ?").arg(column),
                              {QStringLiteral("short")})
                 .recordCount(),
             1);

    // A row added through a recordset is checked against the width on update as well. The count
    // stays at 2 because that row is refused.
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM [profile]"));
    rs.addNew();
    rs.setField(column, QString(width + 1, u'y'));
    QCOMPARE(errorNumberOf([&] { rs.update(); }), DatabaseError::FieldTooSmall);
    QCOMPARE(rowCount(db, QStringLiteral("profile")), 2);
}

// pass is declared TEXT(30), yet a 5005-character value, and an update to 10010 characters, are
// both stored and read back whole.
void TestDatabase::passHasNoLimit() {
    Database db = Database::create(m_path);
    // A file of an earlier version declared the password column 30 wide; the protected form is longer.
    db.execute(
        QStringLiteral("CREATE TABLE [profile] ([logid] TEXT(30), [pass] TEXT(30), [serverip] TEXT(20), "
                       "[initdir] TEXT(70), [profname] TEXT(50))"));
    const QString longPass = QStringLiteral("enc1:") + QString(5000, u'A');
    db.execute(QStringLiteral("INSERT INTO [profile] ([pass], [serverip]) VALUES (?, ?)"),
               {longPass, QStringLiteral("host")});
    db.execute(QStringLiteral("UPDATE [profile] SET [pass] = ? WHERE [serverip] = ?"),
               {longPass + longPass, QStringLiteral("host")});
    QCOMPARE(db.openRecordset(QStringLiteral("[profile]")).field(QStringLiteral("pass")),
             longPass + longPass);
}

// Looking up an absent key gives an empty recordset, and that same recordset then adds the row.
// setField matches names regardless of case.
void TestDatabase::addNewAppendsOneRow() {
    Database db = Database::create(m_path);
    db.execute(PhotologTable::Create);
    const QString lookup =
        QStringLiteral("SELECT * FROM [photolog] WHERE [fpath] = ? AND [filnm] = ? AND [serverip] = ?");
    const QVariantList key{QStringLiteral("images/old/"), QStringLiteral("it's.jpg"),
                           QStringLiteral("10.0.0.1")};

    Recordset rs = db.openRecordset(lookup, key);
    QVERIFY(rs.isEmpty());
    rs.addNew();
    rs.setField(QStringLiteral("ServerIP"), key[2].toString());
    rs.setField(QStringLiteral("FPath"), key[0].toString());
    rs.setField(QStringLiteral("Filnm"), key[1].toString());
    rs.update();
    QCOMPARE(errorNumberOf([&] { rs.update(); }),
             DatabaseError::EngineFailure); // no second row without addNew

    Recordset check = db.openRecordset(lookup, key);
    QCOMPARE(check.recordCount(), 1);
    QCOMPARE(rowCount(db, QStringLiteral("photolog")), 1);

    // Fields left unset read back empty; a cancelled row is not written.
    rs.addNew();
    rs.setField(QStringLiteral("filnm"), QStringLiteral("only.jpg"));
    rs.update();
    rs.addNew();
    rs.setField(QStringLiteral("filnm"), QStringLiteral("cancelled.jpg"));
    rs.cancelUpdate();
    Recordset only = db.openRecordset(QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] = 'only.jpg'"));
    // Only filnm was set, so serverip comes back empty on the row that was written, and the
    // cancelled row adds nothing to the count of two.
    QCOMPARE(only.field(QStringLiteral("serverip")), QString());
    QCOMPARE(rowCount(db, QStringLiteral("photolog")), 2);

    // Setting a field the table lacks raises ItemNotFound. A result that joins two tables cannot
    // add rows and reports ReadOnly.
    QCOMPARE(errorNumberOf([&] { rs.setField(QStringLiteral("size"), QStringLiteral("1")); }),
             DatabaseError::ItemNotFound);
    Recordset joined = db.openRecordset(QStringLiteral("SELECT * FROM [photolog] AS a, [photolog] AS b"));
    QCOMPARE(errorNumberOf([&] { joined.addNew(); }), DatabaseError::ReadOnly);
}

// The "DELETE * FROM" form is accepted, and execute returns the number of deleted rows. The WHERE
// compares without case, so "ftp.a.com" and "FTP.A.COM" go together, giving 2. A DELETE with no
// WHERE empties the table but keeps it.
void TestDatabase::deleteStarRemovesEveryMatchingRow() {
    Database db = Database::create(m_path);
    db.execute(ProfileTable::create());
    const QString insert = QStringLiteral("INSERT INTO [profile] ([serverip], [profname]) VALUES (?, ?)");
    db.execute(insert, {QStringLiteral("ftp.a.com"), QStringLiteral("one")});
    db.execute(insert, {QStringLiteral("FTP.A.COM"), QStringLiteral("two")});
    db.execute(insert, {QStringLiteral("ftp.b.com"), QStringLiteral("three")});
    QCOMPARE(db.execute(QStringLiteral("DELETE * FROM [profile] WHERE [serverip] = ?"),
                        {QStringLiteral("ftp.a.com")}),
             2);
    QCOMPARE(db.openRecordset(QStringLiteral("[profile]")).field(QStringLiteral("profname")),
             QStringLiteral("three"));
    QCOMPARE(db.execute(QStringLiteral("DELETE * FROM [profile]")), 1);
    QCOMPARE(db.tableNames(), QStringList{QStringLiteral("profile")});
}

// Each case is opened as a recordset when it starts with SELECT and executed otherwise. It must
// give the listed number, and its description must contain the listed text.
void TestDatabase::engineErrorsAreClear() {
    Database db = Database::create(m_path);
    struct Case {
        const char* statement;
        int number;
        const char* inDescription;
    };
    db.execute(ProfileTable::create());
    // The TEXT(x) case has a non-numeric width, which is reported as a syntax error naming the
    // column.
    const Case cases[] = {
        {"SELECT * FROM [photolog]", DatabaseError::TableNotFound, "'photolog'"},
        {"CREATE TABLE [profile] ([a] TEXT(5))", DatabaseError::TableExists,
         "Table 'profile' already exists."},
        {"SELECT [size] FROM [profile]", DatabaseError::ItemNotFound, "'size'"},
        {"SELEC * FROM [profile]", DatabaseError::SyntaxError, "syntax error"},
        {"CREATE TABLE [t] ([a] TEXT(x))", DatabaseError::SyntaxError, "width of column 'a'"},
    };
    for (const Case& c : cases) {
        QString description;
        const int number = errorNumberOf(
            [&] {
                if (QByteArray(c.statement).startsWith("SELECT"))
                    db.openRecordset(QString::fromLatin1(c.statement));
                else
                    db.execute(QString::fromLatin1(c.statement));
            },
            &description);
        QVERIFY2(number == c.number, c.statement);
        QVERIFY2(description.contains(QLatin1String(c.inDescription)), qPrintable(description));
    }
    // execute refuses a SELECT, openRecordset refuses a DELETE as a syntax error, and two
    // statements joined by a semicolon fail as EngineFailure.
    QCOMPARE(errorNumberOf([&] { db.execute(QStringLiteral("SELECT * FROM [profile]")); }),
             DatabaseError::CannotExecuteSelect);
    QCOMPARE(errorNumberOf([&] { db.openRecordset(QStringLiteral("DELETE * FROM [profile]")); }),
             DatabaseError::SyntaxError);
    QCOMPARE(errorNumberOf([&] { db.execute(QStringLiteral("DELETE FROM profile; DELETE FROM profile")); }),
             DatabaseError::EngineFailure);
}

// Two placeholders with one value give TooFewParameters with "Expected 2.". Three values for two
// placeholders give the general InvalidCall number instead.
void TestDatabase::placeholdersMustMatchValues() {
    Database db = Database::create(m_path);
    db.execute(ProfileTable::create());
    const QString update = QStringLiteral("UPDATE [profile] SET [logid] = ? WHERE [profname] = ?");
    QString description;
    QCOMPARE(errorNumberOf([&] { db.execute(update, {QStringLiteral("x")}); }, &description),
             DatabaseError::TooFewParameters);
    QCOMPARE(description, QStringLiteral("Too few parameters. Expected 2."));
    QCOMPARE(errorNumberOf([&] { db.execute(update, {1, 2, 3}); }), ErrorNumber::InvalidCall);
}

// A QSqlTableModel on the handle's connection writes without going through Database::execute, yet
// a 31-character logid still makes submitAll fail. Converted by DatabaseError::fromSql, that
// failure is FieldTooSmall. After revertAll the stored logid is still "me". The block ends the
// model's life before the row is read back.
void TestDatabase::dataBoundModelIsHeldToTheWidths() {
    Database db = Database::create(m_path);
    db.execute(ProfileTable::create());
    db.execute(QStringLiteral("INSERT INTO [profile] ([logid], [serverip]) VALUES ('me', 'host')"));
    {
        QSqlTableModel model(nullptr, db.connection());
        model.setTable(QStringLiteral("profile"));
        model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        QVERIFY(model.select());
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(model.setData(model.index(0, model.fieldIndex(QStringLiteral("logid"))), QString(31, u'z')));
        QVERIFY(!model.submitAll());
        QCOMPARE(DatabaseError::fromSql(model.lastError(), db.path()).number(), DatabaseError::FieldTooSmall);
        model.revertAll();
    }
    QCOMPARE(db.openRecordset(QStringLiteral("[profile]")).field(QStringLiteral("logid")),
             QStringLiteral("me"));
}

// The search handle keeps an open result while a second handle on the same file inserts a row.
void TestDatabase::openResultHoldsNoLock() {
    Database search = Database::create(m_path);
    search.execute(PhotologTable::Create);
    for (int i = 0; i < 3; ++i)
        search.execute(QStringLiteral("INSERT INTO [photolog] VALUES ('s', '/', ?)"), {QString::number(i)});
    Recordset kept = search.openRecordset(QStringLiteral("SELECT * FROM [photolog]"));

    // Another window writes while the search keeps its result: no wait for a lock, no refusal.
    Database run = Database::open(m_path);
    run.execute(QStringLiteral("INSERT INTO [photolog] VALUES ('s', '/', 'new.jpg')"));
    // The kept result still counts the 3 rows it had when opened, while a fresh query on the
    // search handle sees 4.
    QCOMPARE(kept.recordCount(), 3);
    QCOMPARE(rowCount(search, QStringLiteral("photolog")), 4);
}

// A committed transaction keeps its row. One destroyed without commit is rolled back, so only
// "kept.jpg" remains.
void TestDatabase::transactionCommitsOrRollsBack() {
    Database db = Database::create(m_path);
    db.execute(PhotologTable::Create);
    const QString insert = QStringLiteral("INSERT INTO [photolog] VALUES ('s', '/', ?)");
    {
        DatabaseTransaction transaction(db);
        db.execute(insert, {QStringLiteral("kept.jpg")});
        transaction.commit();
    }
    {
        DatabaseTransaction transaction(db);
        db.execute(insert, {QStringLiteral("dropped.jpg")});
    }
    QCOMPARE(rowCount(db, QStringLiteral("photolog")), 1);
    QCOMPARE(db.openRecordset(QStringLiteral("[photolog]")).field(QStringLiteral("filnm")),
             QStringLiteral("kept.jpg"));
}

// Prepared once, run with new values each time: the same binding, patterns, widths and errors as
// a statement run on its own, and a statement outliving its handle refuses instead of crashing.
void TestDatabase::preparedStatementRunsAgainAndAgain_data() {
    // textsOnly picks executeTexts over execute, so both ways of binding go through the same
    // checks.
    QTest::addColumn<bool>("textsOnly");
    QTest::newRow("values") << false;
    QTest::newRow("texts in reused buffers") << true;
}

void TestDatabase::preparedStatementRunsAgainAndAgain() {
    QFETCH(bool, textsOnly);
    Database db = Database::create(m_path);
    db.execute(PhotologTable::Create);
    PreparedStatement insert(db, QStringLiteral("INSERT INTO [photolog] VALUES (?, '/', ?)"));
    PreparedStatement like(db, QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] LIKE ?"));
    // Returns the affected-row count, so each successful insert compares to 1.
    auto add = [&](const QString& server, const QString& name) {
        return textsOnly ? insert.executeTexts({server, name}) : insert.execute({server, name});
    };
    QCOMPARE(add(QStringLiteral("s"), QStringLiteral("it's 100%.jpg")), 1);
    QCOMPARE(add(QStringLiteral("s"), QString()), 1); // empty text, not NULL
    // An over-long name raises FieldTooSmall on a prepared insert just as it does on a plain
    // execute.
    QCOMPARE(errorNumberOf([&] { add(QStringLiteral("s"), QString(151, u'x')); }),
             DatabaseError::FieldTooSmall);
    // One value for the statement's two placeholders raises TooFewParameters.
    QCOMPARE(errorNumberOf([&] {
                 textsOnly ? insert.executeTexts({QStringLiteral("s")})
                           : insert.execute({QStringLiteral("s")});
             }),
             DatabaseError::TooFewParameters);
    // "IT'S*%.JPG" matches "it's 100%.jpg": case is ignored, the star covers " 100", and "%" is
    // literal.
    QVERIFY(like.hasRows({QStringLiteral("IT'S*%.JPG")}));
    QVERIFY(!like.hasRows({QStringLiteral("it's 1_0*")})); // "_" is no wildcard of the dialect
    // Only the two successful inserts added rows, and the failed ones left nothing behind.
    QCOMPARE(rowCount(db, QStringLiteral("photolog")), 2);
    QCOMPARE(db.openRecordset(QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] = ''")).recordCount(),
             1);
    // After the handle closes, the prepared statement reports ObjectInvalid on its next run.
    db.close();
    QCOMPARE(errorNumberOf([&] { like.hasRows({QStringLiteral("*")}); }), DatabaseError::ObjectInvalid);
}

CORVALA_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
