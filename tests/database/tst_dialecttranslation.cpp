/*
 * Checks DialectTranslation::translate and likePattern against data-driven QtTest rows: each
 * X_data slot adds rows and the slot X runs once per row, reading the row's columns. The
 * statements rows compare only the translated text. The statementFacts rows compare the kind, the
 * placeholder count, the indexes of LIKE placeholders and the single table name taken from the
 * same Translated result. The likePatterns rows convert bound pattern values, and the
 * unclosedQuotesAreRefused rows expect an AppError carrying DatabaseError::SyntaxError.
 */
#include "Sandbox.h"
#include "database/DatabaseErrors.h"
#include "database/DialectTranslation.h"

#include <QApplication>
#include <QtTest>

using DialectTranslation::StatementKind;

class TestDialectTranslation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statements_data();
    void statements();
    void statementFacts_data();
    void statementFacts();
    void likePatterns_data();
    void likePatterns();
    void unclosedQuotesAreRefused_data();
    void unclosedQuotesAreRefused();
};

void TestDialectTranslation::statements_data() {
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("sqlite");

    // Bracketed names become double-quoted names, and a double quote inside brackets is doubled in
    // the output, as the next row shows.
    QTest::newRow("bracketed identifiers") << "SELECT * FROM [profile]"
                                           << R"(SELECT * FROM "profile")";
    QTest::newRow("a double quote inside brackets") << R"(SELECT [a"b] FROM [t])"
                                                    << R"(SELECT "a""b" FROM "t")";
    // Both DELETE * and DELETE table.* lose their star to become DELETE FROM, whatever the keyword
    // case, while the WHERE clause and its placeholder stay as they were.
    QTest::newRow("DELETE * FROM") << "DELETE * FROM [profile] WHERE [serverip] = ?"
                                   << R"(DELETE FROM "profile" WHERE "serverip" = ?)";
    QTest::newRow("DELETE t.* FROM") << "DELETE [profile].* FROM [profile]"
                                     << R"(DELETE FROM "profile")";
    QTest::newRow("lower-case delete *") << "delete * from profile"
                                         << "delete from profile";
    // A bound pattern cannot be rewritten here, so only ESCAPE '\' is added; statementFacts
    // reports which placeholder is the pattern so its value can go through likePattern.
    QTest::newRow("LIKE a bound pattern") << "SELECT * FROM [photolog] WHERE [filnm] LIKE ?"
                                          << R"(SELECT * FROM "photolog" WHERE "filnm" LIKE ? ESCAPE '\')";
    // Worked example: 'ab*c?d%e_f' becomes 'ab%c_d\%e\_f', since * turns into %, ? turns into _,
    // and the % and _ that were already there get a backslash. The 'x*' compared with = stays
    // untouched because it is not a LIKE operand.
    QTest::newRow("LIKE a literal pattern")
        << "SELECT * FROM t WHERE a LIKE 'ab*c?d%e_f' AND b = 'x*'"
        << R"(SELECT * FROM t WHERE a LIKE 'ab%c_d\%e\_f' ESCAPE '\' AND b = 'x*')";
    // NOT LIKE gets the same conversion and the same ESCAPE clause as LIKE.
    QTest::newRow("NOT LIKE") << "SELECT * FROM t WHERE a NOT LIKE '*.jpg'"
                              << R"(SELECT * FROM t WHERE a NOT LIKE '%.jpg' ESCAPE '\')";
    // Inside an apostrophe literal nothing is rewritten: brackets, stars, question marks and
    // DELETE * all survive, and the doubled apostrophe stays doubled.
    QTest::newRow("nothing changes inside a literal")
        << "INSERT INTO [t] ([a]) VALUES ('it''s [x] * ? DELETE * FROM')"
        << R"(INSERT INTO "t" ("a") VALUES ('it''s [x] * ? DELETE * FROM'))";
    // A double-quoted string is read as text, not as a name, so it is re-quoted with apostrophes
    // and its inner apostrophe is doubled.
    QTest::newRow("double-quoted text is a literal") << R"(SELECT * FROM t WHERE a = "x'y")"
                                                     << R"(SELECT * FROM t WHERE a = 'x''y')";
    // Each TEXT(n) column becomes TEXT COLLATE NOCASE with a CHECK named width_n_column. The check
    // passes when the byte length is at most n, or when the character length is at most n and the
    // value holds no NUL character.
    QTest::newRow("the photolog table")
        << "CREATE TABLE [photolog] ([serverip] TEXT(50),[fpath] TEXT(150),[filnm] TEXT(150))"
        << R"(CREATE TABLE "photolog" ("serverip" TEXT COLLATE NOCASE CONSTRAINT "width_50_serverip" CHECK )"
           R"((length(CAST("serverip" AS BLOB)) <= 50 OR (length("serverip") <= 50 AND instr("serverip", char(0)) = 0)),"fpath" TEXT COLLATE NOCASE CONSTRAINT "width_150_fpath" CHECK )"
           R"((length(CAST("fpath" AS BLOB)) <= 150 OR (length("fpath") <= 150 AND instr("fpath", char(0)) = 0)),"filnm" TEXT COLLATE NOCASE CONSTRAINT "width_150_filnm" CHECK )"
           R"((length(CAST("filnm" AS BLOB)) <= 150 OR (length("filnm") <= 150 AND instr("filnm", char(0)) = 0))))";
    // A space between TEXT and its width is accepted for logid. The PASS column gets no width
    // check even though it declares 30.
    QTest::newRow("pass has no limit whatever its declared width")
        << "CREATE TABLE [profile] ([logid] TEXT (30), [PASS] TEXT(30))"
        << R"(CREATE TABLE "profile" ("logid" TEXT COLLATE NOCASE CONSTRAINT "width_30_logid" CHECK )"
           R"((length(CAST("logid" AS BLOB)) <= 30 OR (length("logid") <= 30 AND instr("logid", char(0)) = 0)), "PASS" TEXT COLLATE NOCASE))";
    // A TEXT column without a width is limited to 255, MEMO becomes unlimited TEXT COLLATE NOCASE,
    // and other types such as LONG NOT NULL pass through unchanged. Unquoted names stay unquoted
    // in the column list but are quoted inside the check.
    QTest::newRow("TEXT without width holds 255, MEMO any length, others stay")
        << "CREATE TABLE t (a TEXT, b MEMO, c LONG NOT NULL)"
        << R"(CREATE TABLE t (a TEXT COLLATE NOCASE CONSTRAINT "width_255_a" CHECK (length(CAST("a" AS BLOB)) <= 255 OR (length("a") <= 255 AND instr("a", char(0)) = 0)), )"
           R"(b TEXT COLLATE NOCASE, c LONG NOT NULL))";
}

void TestDialectTranslation::statements() {
    QFETCH(QString, dialect);
    QFETCH(QString, sqlite);
    // Only the text field is compared here; the other fields of the result are checked by
    // statementFacts.
    QCOMPARE(DialectTranslation::translate(dialect).text, sqlite);
}

void TestDialectTranslation::statementFacts_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<StatementKind>("kind");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<QList<int>>("patterns");
    QTest::addColumn<QString>("table");

    // Three placeholders, none of them a LIKE operand, and one table named in FROM, which is
    // reported without its brackets.
    QTest::newRow("lookup of a photo")
        << "SELECT * FROM [photolog] WHERE [fpath] = ? AND [filnm] = ? AND [serverip] = ?"
        << StatementKind::Select << 3 << QList<int>{} << "photolog";
    // patterns holds zero-based placeholder indexes, so the second ? after LIKE is 1.
    QTest::newRow("the second placeholder is a pattern")
        << "SELECT * FROM photolog WHERE serverip = ? AND filnm LIKE ? ORDER BY filnm"
        << StatementKind::Select << 2 << QList<int>{1} << "photolog";
    // In these rows only single-table SELECTs report a table; UPDATE, INSERT, DELETE and CREATE
    // TABLE leave it empty.
    QTest::newRow("a ? inside a literal is no placeholder")
        << "UPDATE [profile] SET [logid] = ? WHERE [profname] = 'who?'" << StatementKind::Update << 1
        << QList<int>{} << "";
    QTest::newRow("two tables give no single table")
        << "SELECT * FROM [a], [b]" << StatementKind::Select << 0 << QList<int>{} << "";
    // Leading spaces and lower-case keywords still classify the statement.
    QTest::newRow("insert") << "  insert into t values (?, ?)" << StatementKind::Insert << 2 << QList<int>{}
                            << "";
    QTest::newRow("delete") << "DELETE * FROM t" << StatementKind::Delete << 0 << QList<int>{} << "";
    QTest::newRow("create table") << "CREATE TABLE t (a TEXT(5))" << StatementKind::CreateTable << 0
                                  << QList<int>{} << "";
    // An empty statement is not refused: it comes back as Other with no placeholders.
    QTest::newRow("empty") << "" << StatementKind::Other << 0 << QList<int>{} << "";
}

void TestDialectTranslation::statementFacts() {
    QFETCH(QString, statement);
    const DialectTranslation::Translated translated = DialectTranslation::translate(statement);
    QTEST(translated.kind, "kind");
    QTEST(translated.parameterCount, "parameters");
    QTEST(translated.patternParameters, "patterns");
    QTEST(translated.table, "table");
}

void TestDialectTranslation::likePatterns_data() {
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("sqlite");

    // Dialect * means any run of characters and ? means one character, which become SQLite % and
    // _.
    QTest::newRow("contains") << "*ie*"
                              << "%ie%";
    QTest::newRow("starts with") << "chief*"
                                 << "chief%";
    QTest::newRow("one character") << "a?c"
                                   << "a_c";
    // Because % and _ are ordinary characters in the dialect, they get a backslash. The backslash
    // itself is doubled, to match the ESCAPE '\' clause that translate adds.
    QTest::newRow("percent and underscore are literal") << "100%_x"
                                                        << R"(100\%\_x)";
    QTest::newRow("the escape character itself") << R"(a\b)"
                                                 << R"(a\\b)";
    // A single *, ? or [ inside brackets becomes that character with no escape. Any other bracket
    // text, including an unclosed one, is copied as it is.
    QTest::newRow("bracketed wildcards are literal") << "[*][?][[]"
                                                     << "*?[";
    QTest::newRow("other brackets stay") << "[ab] ["
                                         << "[ab] [";
    // The apostrophe passes through unchanged.
    QTest::newRow("apostrophe") << "O'Brien*"
                                << "O'Brien%";
}

void TestDialectTranslation::likePatterns() {
    QFETCH(QString, dialect);
    QFETCH(QString, sqlite);
    QCOMPARE(DialectTranslation::likePattern(dialect), sqlite);
}

void TestDialectTranslation::unclosedQuotesAreRefused_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("bracket") << "SELECT * FROM [profile";
    QTest::newRow("apostrophe") << "SELECT * FROM t WHERE a = 'x";
    QTest::newRow("double quote") << "SELECT * FROM t WHERE a = \"x";
    // The trailing '' reads as an escaped apostrophe, so the literal is still open at the end.
    QTest::newRow("a doubled apostrophe does not close") << "SELECT * FROM t WHERE a = 'x''";
}

void TestDialectTranslation::unclosedQuotesAreRefused() {
    QFETCH(QString, statement);
    // A statement that translates without error fails the test. The refusal must be an AppError
    // whose description contains "not closed".
    try {
        DialectTranslation::translate(statement);
        QFAIL("an unclosed quote was translated");
    } catch (const AppError& error) {
        QCOMPARE(error.number(), DatabaseError::SyntaxError);
        QVERIFY2(error.description().contains(QLatin1String("not closed")), qPrintable(error.description()));
    }
}

CORVALA_TEST_MAIN(TestDialectTranslation)
#include "tst_dialecttranslation.moc"
