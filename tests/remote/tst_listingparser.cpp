/*
 * Tests how ListingParser turns raw directory listings (MLSD fact lines, and LIST lines in Unix,
 * SFTP long-name and DOS styles) into entries, control text, identities and file facts. It also
 * tests how RemoteFacts accepts only plainly formatted size and time replies. parsesOneLine is
 * data-driven: each row pairs a format and one line with the expected name and type, and an empty
 * name means the line must give no entry. The other slots feed whole byte listings through parse,
 * entryIdentities or fileFacts and compare against the full expected text or hash, so any extra or
 * missing entry fails.
 */
#include "Sandbox.h"
#include "remote/ListingParser.h"
#include "remote/RemoteFacts.h"

#include <QtTest>

using Type = ListingEntry::Type;
// Needed so ListingFormat can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ListingFormat)

class ListingParserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesOneLine_data();
    void parsesOneLine();
    void wholeListingBecomesControlText();
    void oddLinesNeverSpoilTheRest();
    void identitiesOfDirectoriesAndLinks();
    void sizesOfFiles();
    void factsFromUntrustedReplies();
    void factsOfFiles();
};

void ListingParserTest::parsesOneLine_data() {
    QTest::addColumn<ListingFormat>("format");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name"); // empty: the line names no entry
    // Holds the entry type as a plain int; rows that expect no entry put 0 here, and it is then
    // never checked.
    QTest::addColumn<int>("type");

    const auto mlsd = ListingFormat::Mlsd;
    const auto list = ListingFormat::List;
    // The enum values are cast to int so rows and parsesOneLine compare numbers, matching the int
    // column.
    const int file = int(Type::File), dir = int(Type::Directory), link = int(Type::Link);

    QTest::newRow("mlsd file") << mlsd << "modify=20010131120000;perm=r;size=6;type=file;unique=a1; b.txt"
                               << "b.txt" << file;
    QTest::newRow("mlsd dir") << mlsd << "type=dir;size=4096;modify=20010131120000; sub"
                              << "sub" << dir;
    // Fact names and values are matched regardless of case: "Type=DIR" still gives a directory.
    QTest::newRow("mlsd facts in any case") << mlsd << "Type=DIR;Size=0; Upper"
                                            << "Upper" << dir;
    // cdir and pdir lines describe the listed directory and its parent, so they give no entry even
    // though they carry a name.
    QTest::newRow("mlsd current dir skipped") << mlsd << "type=cdir;modify=20010131120000; ."
                                              << "" << 0;
    QTest::newRow("mlsd parent dir skipped") << mlsd << "type=pdir;modify=20010131120000; .."
                                             << "" << 0;
    // Only the one space that ends the facts is dropped; the second leading space and the inner
    // runs of spaces stay in the name.
    QTest::newRow("mlsd name with spaces") << mlsd << "type=file;size=1;  two  spaces .jpg"
                                           << " two  spaces .jpg" << file;
    // The name starts after the first "; ", so later semicolons and "=" belong to the name, not to
    // the facts.
    QTest::newRow("mlsd name with semicolons") << mlsd << "type=file; a;b=c; d"
                                               << "a;b=c; d" << file;
    // A type value starting with OS.unix=slink gives a Link; the target after the colon is not
    // part of the name.
    QTest::newRow("mlsd link") << mlsd << "type=OS.unix=slink:/elsewhere;size=3; shortcut"
                               << "shortcut" << link;
    // A trailing CR, left behind when lines end in CR LF, is not part of the name.
    QTest::newRow("mlsd CR at the end") << mlsd << "type=file;size=1; a.txt\r"
                                        << "a.txt" << file;
    QTest::newRow("mlsd UTF-8 name") << mlsd << QString::fromUtf8("type=file;size=1; ünï 日本.jpg")
                                     << QString::fromUtf8("ünï 日本.jpg") << file;
    // Without a facts part ending in "; " the line is rejected rather than read as a bare name.
    QTest::newRow("mlsd without facts separator") << mlsd << "garbage"
                                                  << "" << 0;

    QTest::newRow("unix file (pyftpdlib)")
        << list << "-rw-r--r--   1 root     root            6 Dec 16 11:41 b.txt"
        << "b.txt" << file;
    QTest::newRow("unix dir (pyftpdlib)")
        << list << "drwxr-xr-x   2 root     root         4096 Dec 16 11:41 sub"
        << "sub" << dir;
    // For links the " -> target" tail is cut off the name.
    QTest::newRow("unix link") << list
                               << "lrwxrwxrwx   1 root     root            3 Dec 16 11:41 linkdir -> sub"
                               << "linkdir" << link;
    // OpenSSH's SFTP server pads its long names; libcurl adds " -> target" to a link's line.
    QTest::newRow("sftp dir with spaces (OpenSSH)")
        << list << "drwxr-xr-x    2 corvalasftp nogroup      4096 Dec 17 02:55 my  photo dir"
        << "my  photo dir" << dir;
    QTest::newRow("sftp file with a numeric owner (OpenSSH)")
        << list << "-rw-r--r--    1 47911    65534     1048576 Jan  5  2001 a b.jpg"
        << "a b.jpg" << file;
    // The name is cut at the first " -> ", so a target that also holds spaces leaves "to my dir"
    // whole.
    QTest::newRow("sftp link to a directory (libcurl's arrow)")
        << list << "lrwxrwxrwx    1 corvalasftp nogroup         6 Dec 17 02:55 to my dir -> my dir"
        << "to my dir" << link;
    // A target of "." does not make the line a dot entry; the link name "self" is kept.
    QTest::newRow("sftp link to itself")
        << list << "lrwxrwxrwx    1 u        g               1 Dec 17 02:55 self -> ."
        << "self" << link;
    // Of the two blanks after the time, one separates the fields and one begins the name.
    QTest::newRow("sftp name starting with a blank")
        << list << "-rw-r--r--    1 u        g               1 Dec 17 02:55  lead.txt"
        << " lead.txt" << file;
    QTest::newRow("unix link with spaces") << list << "lrwxrwxrwx 1 u g 3 Dec 16 11:41 my link -> my target"
                                           << "my link" << link;
    // The arrow is cut only on link lines; a file whose name holds " -> " keeps it whole.
    QTest::newRow("unix file holding an arrow") << list << "-rw-r--r-- 1 u g 3 Dec 16 11:41 a -> b.txt"
                                                << "a -> b.txt" << file;
    QTest::newRow("unix numeric owner (vsftpd)")
        << list << "-rw-r--r--    1 0        0               4 Dec 16 11:47 sp ace.txt"
        << "sp ace.txt" << file;
    QTest::newRow("unix year instead of time")
        << list << "-rw-r--r--   1 user group 1234 Jan 05  2001 old file.jpg"
        << "old file.jpg" << file;
    QTest::newRow("unix name starting with a blank") << list << "-rw-r--r-- 1 u g 1 Jan 05 2001  lead.txt"
                                                     << " lead.txt" << file;
    // A line with only one owner column and no group still gives its name.
    QTest::newRow("unix without group") << list << "-rw-r--r-- 1 ftp 1234 Jan 05 12:00 nogroup.txt"
                                        << "nogroup.txt" << file;
    // A month name that is not English, here with a non-ASCII letter, is still accepted as the
    // date.
    QTest::newRow("unix month in another language")
        << list << QString::fromUtf8("-rw-r--r-- 1 u g 1234 Mär 05 12:00 umlaut.txt") << "umlaut.txt" << file;
    QTest::newRow("unix ISO date") << list << "-rw-r--r-- 1 u g 1234 2001-01-31 12:00 iso date.txt"
                                   << "iso date.txt" << file;
    // Digits after the time belong to the name; "2001 12 34.jpg" is not read as further date
    // fields.
    QTest::newRow("unix digits in the name") << list << "-rw-r--r-- 1 u g 1234 Jan 05 12:00 2001 12 34.jpg"
                                             << "2001 12 34.jpg" << file;
    QTest::newRow("unix UTF-8 name") << list << QString::fromUtf8("drwxr-xr-x 2 u g 4096 Jan 05 12:00 日本 ü")
                                     << QString::fromUtf8("日本 ü") << dir;
    // "." and ".." give no entry, while other names starting with a dot, as in the next row, are
    // kept.
    QTest::newRow("unix dot skipped") << list << "drwxr-xr-x 2 u g 4096 Jan 01 12:00 ."
                                      << "" << 0;
    QTest::newRow("unix dot-dot skipped") << list << "drwxr-xr-x 2 u g 4096 Jan 01 12:00 .."
                                          << "" << 0;
    QTest::newRow("unix hidden file kept") << list << "-rw-r--r-- 1 u g 1 Jan 01 12:00 .htaccess"
                                           << ".htaccess" << file;
    // This row and the ones through 119 expect no entry when the name holds a CR, a control byte,
    // DEL or a slash, in either format.
    QTest::newRow("name with a lone CR skipped") << list << "-rw-r--r-- 1 u g 1 Jan 01 12:00 bad\rname"
                                                 << "" << 0;
    QTest::newRow("MLSD name with a control byte skipped") << mlsd << "type=file;size=1; a\x1f b"
                                                           << "" << 0;
    QTest::newRow("name with DEL skipped") << list << "-rw-r--r-- 1 u g 1 Jan 01 12:00 a\x7f b"
                                           << "" << 0;
    // "./" is rejected for its slash, not treated as the current directory.
    QTest::newRow("MLSD name with a slash skipped") << mlsd << "type=file;size=1; ./"
                                                    << "" << 0;
    QTest::newRow("unix name with a slash skipped") << list << "-rw-r--r-- 1 u g 1 Jan 01 12:00 a/b"
                                                    << "" << 0;
    // The "total" summary line and plain prose match no listing style, so both give nothing.
    QTest::newRow("total line skipped") << list << "total 12"
                                        << "" << 0;
    QTest::newRow("prose skipped") << list << "this is not a listing line"
                                   << "" << 0;
    // A line of only CR is empty once the CR is dropped, and gives nothing.
    QTest::newRow("empty line skipped") << list << "\r"
                                        << "" << 0;

    // In DOS style <DIR> marks a directory, and the name after that column keeps its inner spaces.
    QTest::newRow("dos dir") << list << "01-31-01  12:00PM       <DIR>          My Dir"
                             << "My Dir" << dir;
    QTest::newRow("dos file") << list << "01-31-01  12:00PM                 1234 a b.jpg"
                              << "a b.jpg" << file;
    // A four-digit-year date and a size with thousands commas are accepted.
    QTest::newRow("dos size with commas") << list << "2001-01-31  12:00                1,234 comma.txt"
                                          << "comma.txt" << file;
    // A DOS line that ends after <DIR> has no name and gives no entry.
    QTest::newRow("dos without a name") << list << "01-31-01  12:00PM       <DIR>"
                                        << "" << 0;
}

void ListingParserTest::parsesOneLine() {
    QFETCH(ListingFormat, format);
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(int, type);

    // An empty optional means the line was skipped; the rows above expect that whenever the name
    // column is empty.
    const std::optional<ListingEntry> entry = ListingParser::parseLine(line, format);
    if (name.isEmpty()) {
        // On failure the message shows the name that was parsed when none was expected.
        QVERIFY2(!entry, qPrintable(entry ? entry->name : QString()));
        return;
    }
    QVERIFY(entry);
    QCOMPARE(entry->name, name);
    QCOMPARE(int(entry->type), type);
}

void ListingParserTest::wholeListingBecomesControlText() {
    // LF and CR LF line ends mixed, a total line, dot entries and a last line without its end.
    const QByteArray raw = "total 3\r\n"
                           "drwxr-xr-x 2 u g 4096 Jan 01 12:00 .\r\n"
                           "drwxr-xr-x 2 u g 4096 Jan 01 12:00 photos 2001\n"
                           "-rw-r--r-- 1 u g 10 Jan 01 12:00 a b.jpg\r\n"
                           "lrwxrwxrwx 1 u g 3 Jan 01 12:00 link -> a b.jpg\r\n"
                           "-rw-r--r-- 1 u g 10 Jan 01 12:00 \xc3\xbc.gif";
    // parse splits on LF, drops a CR before it, and also reads a last line that has no line end.
    const QList<ListingEntry> entries = ListingParser::parse(raw, ListingFormat::List);
    // listingText ends each name with CR LF, adds "/" to directories, shows links bare, and keeps
    // the input order; the total and "." lines are gone.
    QCOMPARE(ListingParser::listingText(entries),
             QString::fromUtf8("photos 2001/\r\na b.jpg\r\nlink\r\n\xc3\xbc.gif\r\n"));
    // An empty list gives an empty string, not a lone CR LF.
    QCOMPARE(ListingParser::listingText({}), QString());

    // The cdir line named "/pub" is dropped, so only d and f remain in the MLSD text.
    const QByteArray mlsd = "type=cdir; /pub\r\ntype=dir; d\r\ntype=file; f\r\n";
    QCOMPARE(ListingParser::listingText(ListingParser::parse(mlsd, ListingFormat::Mlsd)),
             QStringLiteral("d/\r\nf\r\n"));
}

void ListingParserTest::oddLinesNeverSpoilTheRest() {
    // Each line is parsed on its own, so junk between the first and last lines drops out without
    // changing what the good lines give.
    QByteArray raw;
    raw += "-rw-r--r-- 1 u g 1 Jan 01 12:00 first\n";
    raw += "\x01\x02 binary \xff\xfe junk\n";
    // A mode field alone, with no other columns.
    raw += "drwxr-xr-x\n";
    raw += "-rw-r--r-- 1 u g 1 Jan 01 12:00\n"; // a date and no name
    // Starts like a DOS date but has no time, size or name.
    raw += "01-01-01 garbage\n";
    raw += "-rw-r--r-- 1 u g 1 Jan 01 12:00 last\n";
    const QList<ListingEntry> entries = ListingParser::parse(raw, ListingFormat::List);
    QCOMPARE(ListingParser::listingText(entries), QStringLiteral("first\r\nlast\r\n"));
}

// The MLSD unique fact of directories, the target of LIST links (names with blanks and arrows-like
// text kept whole); files and lines that tell nothing are left out.
void ListingParserTest::identitiesOfDirectoriesAndLinks() {
    // Directories and links give "unique:" plus the unique fact's value, whatever the fact name's
    // case; the file is left out despite its unique fact, and "plain" has none.
    const QByteArray mlsd = "type=dir;modify=20010101;UNIQUE=801g1a; my dir\r\n"
                            "type=file;unique=801g1b; a.jpg\r\n"
                            "type=OS.unix=slink:/x;unique=801g1c; link\r\n"
                            "type=dir;size=0; plain\r\n";
    QCOMPARE(ListingParser::entryIdentities(mlsd, ListingFormat::Mlsd),
             (QHash<QString, QString>{{"my dir", "unique:801g1a"}, {"link", "unique:801g1c"}}));
    // Links give "target:" plus the text after the arrow, even ".." or a target with spaces; the
    // directory and the link with no arrow are left out.
    const QByteArray list = "lrwxrwxrwx 1 u g 2 Jan 01 12:00 loop -> ..\r\n"
                            "lrwxrwxrwx 1 u g 9 Jan 01 12:00 to photos -> ../my photos\n"
                            "drwxr-xr-x 2 u g 4096 Jan 01 12:00 dir\r\n"
                            "lrwxrwxrwx 1 u g 2 Jan 01 12:00 bare\r\n";
    QCOMPARE(ListingParser::entryIdentities(list, ListingFormat::List),
             (QHash<QString, QString>{{"loop", "target:.."}, {"to photos", "target:../my photos"}}));
}

// Files only, and only sizes that are plain numbers: a server's text is untrusted (-1: not told).
void ListingParserTest::sizesOfFiles() {
    // Keeps only each entry's size, so this test's comparison ignores the times.
    const auto sizes = [](const QHash<QString, RemoteFacts>& facts) {
        QHash<QString, qint64> bySize;
        for (auto it = facts.begin(); it != facts.end(); ++it)
            bySize.insert(it.key(), it->size);
        return bySize;
    };
    // The directory is left out. A negative size, one too large for qint64 and a missing size all
    // give -1, but those files are still listed.
    const QByteArray mlsd = "type=file;size=2097152;modify=20010101; big photo.jpg\r\n"
                            "type=dir;size=4096; dir\r\n"
                            "type=file;size=-5; negative\r\n"
                            "type=file;size=99999999999999999999999; huge\r\n"
                            "type=file; unknown\r\n";
    QCOMPARE(sizes(ListingParser::fileFacts(mlsd, ListingFormat::Mlsd)),
             (QHash<QString, qint64>{
                 {"big photo.jpg", 2097152}, {"negative", -1}, {"huge", -1}, {"unknown", -1}}));
    // The directory and the link are left out; the DOS size "7,654" becomes 7654.
    const QByteArray list = "-rw-r--r-- 1 u g 1234 Jan 01 12:00 a b.jpg\r\n"
                            "-rw-r--r-- 1 u g 55 2001-01-31 12:00 iso.jpg\n"
                            "drwxr-xr-x 2 u g 4096 Jan 01 12:00 dir\r\n"
                            "lrwxrwxrwx 1 u g 2 Jan 01 12:00 link -> x\r\n"
                            "01-31-01  12:00PM              7,654 dos.jpg\r\n";
    QCOMPARE(sizes(ListingParser::fileFacts(list, ListingFormat::List)),
             (QHash<QString, qint64>{{"a b.jpg", 1234}, {"iso.jpg", 55}, {"dos.jpg", 7654}}));
}

// The facts a kept part is checked against: a reply that is not a plain number or time tells nothing.
void ListingParserTest::factsFromUntrustedReplies() {
    // A leading space is accepted before the digits.
    QCOMPARE(RemoteFacts::sizeFromReply(" 2097152"), 2097152);
    // Rejected: empty, a sign, an inner space, hex, 22 digits (beyond qint64) and trailing
    // letters.
    for (const char* bad : {"", "-1", "12 34", "0x10", "1234567890123456789012", "12a"})
        QCOMPARE(RemoteFacts::sizeFromReply(bad), -1);
    // A time is exactly 14 digits, optionally followed by a dot and digits; it is returned as
    // written.
    QCOMPARE(RemoteFacts::timeFromReply("20261217055300"), "20261217055300");
    QCOMPARE(RemoteFacts::timeFromReply("20261217055300.250"), "20261217055300.250");
    // Rejected: 13 digits, a dot with no digits, a non-digit fraction, a separated date and a
    // LIST-style date.
    for (const char* bad :
         {"2026121705530", "20261217055300.", "20261217055300.x", "2026-12-17 05:53", "Dec 17"})
        QCOMPARE(RemoteFacts::timeFromReply(bad), QString());
    // The facts come from the space-led line between the "Listing" header and "End"; capitalised
    // fact names are read too.
    const RemoteFacts facts = RemoteFacts::fromMlstReply(
        "Listing /a b.jpg\n Type=file;Size=10;Modify=20261217055300; /a b.jpg\nEnd");
    QCOMPARE(facts.size, 10);
    QCOMPARE(facts.modified, "20261217055300");
    // A directory with size and time, and a file with no time, both give facts for which known()
    // is false.
    QVERIFY(!RemoteFacts::fromMlstReply(" type=dir;size=10;modify=20261217055300; /d").known());
    QVERIFY(!RemoteFacts::fromMlstReply(" type=file;size=10; /no-time").known());
}

// Size and time of change of each file, as each form of listing writes them; directories and links
// are left out, and a line whose size is no number gives none.
void ListingParserTest::factsOfFiles() {
    // The cdir line is skipped and the directory left out; facts are read in any order and case,
    // and a missing time gives an empty string.
    const QByteArray mlsd = "type=cdir;modify=20010101000000; .\r\n"
                            "modify=20261217055301;perm=r;Size=8123456;type=file; camera 1.jpg\r\n"
                            "type=file;size=5; no time.txt\r\n"
                            "type=dir;size=4096;modify=20010101000000; sub\r\n";
    QCOMPARE(ListingParser::fileFacts(mlsd, ListingFormat::Mlsd),
             (QHash<QString, RemoteFacts>{{"camera 1.jpg", {8123456, "20261217055301"}},
                                          {"no time.txt", {5, {}}}}));
    // The time is the listing's date text with runs of spaces collapsed: "Jan 31  2001" becomes
    // "Jan 31 2001".
    const QByteArray list = "total 12\n"
                            "-rw-r--r--   1 root root  8123456 Dec 16 11:41 camera 1.jpg\n"
                            "-rw-r--r--   1 ftp  ftp       200 Jan 31  2001 old.png\n"
                            "-rw-r--r-- 1 owner 77 2001-01-31 12:00 iso date.gif\n"
                            "-rw-r--r-- 1 u g many Jan 01 12:00 odd size.jpg\n"
                            "01-31-01  12:00PM              1,234 dos file.jpg\r\n"
                            "01-31-01  12:00PM       <DIR>          dos dir\r\n"
                            "drwxr-xr-x   2 root root     4096 Dec 16 11:41 sub\n"
                            "lrwxrwxrwx   1 root root        3 Dec 16 11:41 link -> x.jpg\n";
    // The DOS directory, the Unix directory, the link and the total line are left out; the DOS
    // date keeps its AM/PM suffix.
    QCOMPARE(ListingParser::fileFacts(list, ListingFormat::List),
             (QHash<QString, RemoteFacts>{{"camera 1.jpg", {8123456, "Dec 16 11:41"}},
                                          {"old.png", {200, "Jan 31 2001"}},
                                          {"iso date.gif", {77, "2001-01-31 12:00"}},
                                          {"odd size.jpg", {-1, "Jan 01 12:00"}},
                                          {"dos file.jpg", {1234, "01-31-01 12:00PM"}}}));
}

CORVALA_TEST_MAIN(ListingParserTest)
#include "tst_listingparser.moc"
