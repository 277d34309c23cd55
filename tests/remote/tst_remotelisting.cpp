/*
 * Data-driven Qt tests pin down the pure helpers behind a remote listing. They cover the image key
 * chosen for a name, the split of a CR LF listing into directories and files, the kind a name is
 * shown as, and the name an upload takes from a local path. Each `_data` slot builds a table of
 * rows, and its partner slot fetches one row at a time and compares the helper's result with the
 * expected column. No server, file or event loop is involved, so the rows serve as the helpers'
 * specification.
 */
#include "Sandbox.h"
#include "remote/RemoteListing.h"

#include <QApplication>
#include <QTest>

class RemoteListingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A trailing slash gives the directory key, whatever comes before it. Case is ignored by
    // default, so "FORM.CGI" gets the same key as "form.cgi". The extension is everything after
    // the first dot, so "a.b.htm" offers "b.htm" and falls to the fallback key. An empty name gets
    // a key of its own, distinct from that fallback.
    void imageKeys_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("directory") << "photos/"
                                   << "file";
        QTest::newRow("parent directory") << "../"
                                          << "file";
        QTest::newRow("script") << "form.cgi"
                                << "cgi";
        QTest::newRow("script upper case") << "FORM.CGI"
                                           << "cgi";
        QTest::newRow("page htm") << "index.htm"
                                  << "ie";
        QTest::newRow("page html mixed case") << "Index.HtMl"
                                              << "ie";
        QTest::newRow("two dots: part after the first") << "a.b.htm"
                                                        << "unkn";
        QTest::newRow("photo") << "b.jpg"
                               << "unkn";
        QTest::newRow("no dot") << "README"
                                << "unkn";
        QTest::newRow("empty: no image") << ""
                                         << "5";
    }
    void imageKeys() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        // Called without a case argument, so these rows exercise the default comparison, which the
        // mixed-case rows show is case-insensitive.
        QCOMPARE(getico(name), key);
    }

    // The transfer window's list compares the kinds exactly.
    void imageKeysExactCase() {
        // With Qt::CaseSensitive only the exact lower-case extensions match, so "FORM.CGI" and
        // "page.HTM" drop to the fallback. The trailing-slash test for directories does not depend
        // on case.
        QCOMPARE(getico("form.cgi", Qt::CaseSensitive), "cgi");
        QCOMPARE(getico("index.html", Qt::CaseSensitive), "ie");
        QCOMPARE(getico("FORM.CGI", Qt::CaseSensitive), "unkn");
        QCOMPARE(getico("page.HTM", Qt::CaseSensitive), "unkn");
        QCOMPARE(getico("Sub/", Qt::CaseSensitive), "file");
    }

    void listingGroups_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("directories");
        QTest::addColumn<QStringList>("files");
        // Entries end in CR LF, and an empty line between them is dropped. Directories are
        // gathered apart from files and keep their listing order, so "a/" and "c/" come out
        // together even though "b.jpg" sits between them.
        QTest::newRow("directories first, empty line skipped")
            << "a/\r\nb.jpg\r\n\r\nc/\r\n"
            << QStringList{"a/", "c/"} << QStringList{"b.jpg"};
        QTest::newRow("files only") << "x.txt\r\ny.gif\r\n" << QStringList{} << QStringList{"x.txt", "y.gif"};
        QTest::newRow("directories only") << "d/\r\ne/\r\n" << QStringList{"d/", "e/"} << QStringList{};
        // A last line with no CR LF is treated as unfinished and left out, so "b.jpg" never
        // appears in the files.
        QTest::newRow("last line without CR LF is not listed")
            << "a.jpg\r\nb.jpg" << QStringList{} << QStringList{"a.jpg"};
        QTest::newRow("names with spaces") << "My Photos/\r\nMy Photo 1.jpg\r\n"
                                           << QStringList{"My Photos/"} << QStringList{"My Photo 1.jpg"};
        QTest::newRow("empty") << "" << QStringList{} << QStringList{};
    }
    void listingGroups() {
        QFETCH(QString, listing);
        QFETCH(QStringList, directories);
        QFETCH(QStringList, files);
        const ListingGroups groups = splitListing(listing);
        QCOMPARE(groups.directories, directories);
        QCOMPARE(groups.files, files);
    }

    // Extensions are compared without regard to case, and the text after the first dot counts
    // whole. So "a.b.png" offers "b.png" and is not shown, while a name with no dot is taken
    // whole, which makes "jpg" alone a photo. ".cgi" counts as text, and ".svg" is not one of the
    // photo kinds.
    void fileKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("IMG.JPG") << "IMG.JPG" << int(RemoteFileKind::Photo);
        QTest::newRow("gif") << "anim.gif" << int(RemoteFileKind::Photo);
        for (const char* name : {"img.jpeg", "img.PNG", "img.bmp", "img.webp", "img.tif", "img.Tiff"})
            QTest::newRow(name) << name << int(RemoteFileKind::Photo);
        QTest::newRow("svg is not shown") << "img.svg" << int(RemoteFileKind::None);
        QTest::newRow("a.b.png is not shown") << "a.b.png" << int(RemoteFileKind::None);
        QTest::newRow("a.b.jpg is not shown") << "a.b.jpg" << int(RemoteFileKind::None);
        QTest::newRow("txt") << "notes.txt" << int(RemoteFileKind::Text);
        QTest::newRow("cgi") << "run.cgi" << int(RemoteFileKind::Text);
        QTest::newRow("htm") << "page.htm" << int(RemoteFileKind::Html);
        QTest::newRow("HTML") << "PAGE.HTML" << int(RemoteFileKind::Html);
        QTest::newRow("no dot: whole name") << "jpg" << int(RemoteFileKind::Photo);
    }
    void fileKinds() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QCOMPARE(int(remoteFileKind(name)), kind);
    }

    // Only the part after the last '/', '\\' or ':' is kept, and blanks in it become underscores.
    // For example, "c:\\pics\\a b.gif" keeps "a b.gif" and turns it into "a_b.gif".
    void uploadNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces become underscores") << "/home/me/My Photo 1.jpg"
                                                   << "My_Photo_1.jpg";
        QTest::newRow("backslash") << "c:\\pics\\a b.gif"
                                   << "a_b.gif";
        QTest::newRow("colon") << "vol:pic.jpg"
                               << "pic.jpg";
        QTest::newRow("plain") << "pic.jpg"
                               << "pic.jpg";
    }
    void uploadNames() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(uploadName(path), name);
    }
};

CORVALA_TEST_MAIN(RemoteListingTest)
#include "tst_remotelisting.moc"
