/*
 * Tests CatalogWalk against PreparedLister, a lister that answers from prepared text instead of a
 * server, and tests the catalogue report built from a run's results. The tests cover which listing
 * lines count as photos or as directories to walk, the depth-first order and paths of a walk, how
 * failed listings are handled, how loops and endless trees end, and how the limits on directories
 * and entries cut a walk. Each walk test builds a lister, hands it to a CatalogWalk, calls run()
 * and then checks found(), unlisted(), cut() and the paths the lister was asked for.
 */
#include "ErrorCapture.h"
#include "Sandbox.h"
#include "catalog/CatalogReport.h"
#include "catalog/CatalogWalk.h"

#include <QHash>
#include <QTest>

namespace {
// A server's directories as prepared listings, keyed by absolute path; a path mapped to an error
// number fails. Every path asked for is kept.
class PreparedLister : public CatalogLister {
public:
    // Each listing is the raw listing text and a second value; loopsEnd sets that value to a
    // directory's own name, and a directory whose name was already walked is not walked again.
    QHash<QString, CatalogListing> listings;
    // Checked before listings, so a path that is in both maps fails.
    QHash<QString, int> failing;
    std::function<CatalogListing(const QString&)> fallback; // for paths without a prepared listing
    // Filled in call order before any lookup, so paths that failed are kept too.
    QStringList asked;

    CatalogListing list(const QString& directory) override {
        asked << directory;
        if (failing.contains(directory))
            throw AppError(failing.value(directory));
        if (listings.contains(directory))
            return listings.value(directory);
        if (fallback)
            return fallback(directory);
        // A path with no prepared listing, no failure and no fallback fails as not found.
        throw AppError(ErrorNumber::FileNotFound);
    }
};

// The last entry ends with CR LF as well, so text appended after it without one forms a partial
// line.
QString lines(const QStringList& entries) {
    return entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
} // namespace

class CatalogWalkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // In these rows .jpg and .gif match in any case, even with no dot before them, and shorter
    // names match nothing. A trailing slash marks a directory, and "./", "../" and names beginning
    // with an underscore are not walked.
    void photoAndDirectoryLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<bool>("walked");
        QTest::newRow("gif") << "x.gif" << true << false;
        QTest::newRow("upper case") << "PHOTO.JPG" << true << false;
        QTest::newRow("jpeg is not") << "photo.jpeg" << false << false;
        QTest::newRow("png is not") << "photo.png" << false << false;
        QTest::newRow("no dot") << "xjpg" << true << false;
        QTest::newRow("directory named like a photo") << "a.jpg/" << false << true;
        QTest::newRow("too short") << "pg" << false << false;
        QTest::newRow("this directory") << "./" << false << false;
        QTest::newRow("parent") << "../" << false << false;
        QTest::newRow("underscore") << "_private/" << false << false;
        QTest::newRow("dots within a name") << "..more/" << false << true;
    }
    void photoAndDirectoryLines() {
        QFETCH(QString, line);
        QFETCH(bool, photo);
        QFETCH(bool, walked);
        QCOMPARE(CatalogWalk::isPhotoLine(line), photo);
        QCOMPARE(CatalogWalk::isWalkedDirectoryLine(line), walked);
    }

    // Depth first from the start directory, by absolute paths; names exactly as listed; a line
    // without its CR LF is no entry.
    void walkFindsEveryPhotoBelowTheStart() {
        // The start is given with a trailing slash, yet the lister is asked for "/www" and
        // "/www/images", with no slash doubled.
        PreparedLister server;
        server.listings[QStringLiteral("/www")] = {
            lines({"a.JPG", "b.png", "images/", "./", "../", "_private/", "c.gif/", " lead blank.jpg"}) +
                QStringLiteral("partial.jpg"),
            {}};
        server.listings[QStringLiteral("/www/images")] = {lines({"photo.JPG", "old/"}), {}};
        server.listings[QStringLiteral("/www/images/old")] = {lines({"d.GIF", "it's.jpg"}), {}};
        server.listings[QStringLiteral("/www/c.gif")] = {lines({"e.jpg"}), {}};
        QStringList shown;
        CatalogWalk walk(server, QStringLiteral("/www/"));
        walk.setLineShown([&](const QString& line) { shown << line; });
        walk.run();
        // Photos in the start directory get a leading "/", and deeper photos get their path
        // relative to the start. A directory's photos come in place of its line, so c.gif/e.jpg
        // comes before the photo listed after it, and the unfinished "partial.jpg" line is not
        // found.
        QCOMPARE(walk.found(), (QStringList{"/a.JPG", "images/photo.JPG", "images/old/d.GIF",
                                            "images/old/it's.jpg", "c.gif/e.jpg", "/ lead blank.jpg"}));
        QCOMPARE(server.asked, (QStringList{"/www", "/www/images", "/www/images/old", "/www/c.gif"}));
        QVERIFY(walk.unlisted().isEmpty());
        // 8 complete lines in /www, 2 in images, 2 in old and 1 in c.gif give 13, so the partial
        // line is never shown.
        QCOMPARE(shown.size(), 13);
        QCOMPARE(shown.first(), QStringLiteral("a.JPG"));
    }

    // A failed listing below the start is named and the walk goes on; a failed first listing is the
    // run's own error.
    void failedListings() {
        PreparedLister server;
        server.listings[QStringLiteral("/")] = {lines({"images/", "more/", "a.jpg"}), {}};
        server.listings[QStringLiteral("/more")] = {lines({"b.jpg"}), {}};
        // Only /images fails. Its entry is reported as "images/" with the error text, and the walk
        // still goes on to "more/".
        server.failing[QStringLiteral("/images")] = ErrorNumber::RequestTimedOut;
        CatalogWalk walk(server, QStringLiteral("/"));
        walk.run();
        QCOMPARE(walk.found(), (QStringList{"more/b.jpg", "/a.jpg"}));
        QCOMPARE(walk.unlisted(),
                 (QList<CatalogProblem>{
                     {QStringLiteral("images/"), QStringLiteral("Error #35761 Request timed out")}}));

        PreparedLister offline;
        offline.failing[QStringLiteral("/")] = ErrorNumber::NoRemoteHost;
        CatalogWalk first(offline, QStringLiteral("/"));
        // When the start directory itself cannot be listed, run() throws, and errorNumberOf takes
        // the number from the error.
        QCOMPARE(errorNumberOf([&] { first.run(); }), ErrorNumber::NoRemoteHost);
    }

    // Links that lead back up: a directory the server names as one already walked is not walked
    // again; where the server names nothing, the depth limit ends the walk.
    void loopsEnd() {
        PreparedLister server;
        server.listings[QStringLiteral("/")] = {lines({"a.jpg", "loop/"}), QStringLiteral("root")};
        server.listings[QStringLiteral("/loop")] = {lines({"b.jpg", "back/"}), QStringLiteral("loop")};
        // /loop/back is given the root's listing, name included, so it counts as already walked.
        // As a result a.jpg is found once and nothing is reported unlisted.
        server.listings[QStringLiteral("/loop/back")] = server.listings[QStringLiteral("/")];
        CatalogWalk walk(server, QStringLiteral("/"));
        walk.run();
        QCOMPARE(walk.found(), (QStringList{"/a.jpg", "loop/b.jpg"}));
        QVERIFY(walk.unlisted().isEmpty());

        PreparedLister endless;
        // Every directory has the same listing and no name, so only the depth limit ends the walk.
        // The start and MaxDepth levels are listed, which is MaxDepth + 1 listings with one x.jpg
        // each, and the next directory down is the single one reported unlisted.
        endless.fallback = [](const QString&) { return CatalogListing{lines({"x.jpg", "a/"}), {}}; };
        CatalogWalk deep(endless, QStringLiteral("/"));
        deep.run();
        QCOMPARE(endless.asked.size(), CatalogWalk::MaxDepth + 1);
        QCOMPARE(deep.found().size(), CatalogWalk::MaxDepth + 1);
        QCOMPARE(deep.unlisted().size(), 1);
        QCOMPARE(deep.unlisted().first().entry, QStringLiteral("a/").repeated(CatalogWalk::MaxDepth + 1));
    }

    // A server with endless directories: the walk stops at the first limit it reaches and says where.
    // The photos it found go to the receiver as they are found, and no list of them is kept.
    void limitsCutTheWalk_data() {
        // Each row gives the two limits, then how many directories are listed, how many lines are
        // looked at, and the text cut() gives.
        QTest::addColumn<qint64>("directories");
        QTest::addColumn<qint64>("entries");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("looked");
        QTest::addColumn<QString>("cut");
        QTest::newRow("directories") << qint64(10) << qint64(1000) << 10 << 20
                                     << "The walk stopped at 10 directories, the most one run lists; "
                                        "a/a/a/a/a/a/a/a/a/a/ and what follows it were not walked.";
        // Each directory's x.jpg and a/ lines are looked at before the walk goes down into a/.
        // With 7 entries that means 2 lines in each of "/", a/ and a/a/, then x.jpg in a/a/a/.
        // That is 4 listings, and the entry a/a/a/a/ is cut. With 10 directories, the walk reads 2
        // lines in each of 10 listings, which is 20 lines.
        QTest::newRow("entries") << qint64(1000) << qint64(7) << 4 << 7
                                 << "The walk stopped at 7 entries, the most one run looks at; a/a/a/a/ and "
                                    "what follows it were not looked at.";
    }
    void limitsCutTheWalk() {
        QFETCH(qint64, directories);
        QFETCH(qint64, entries);
        QFETCH(int, listed);
        QFETCH(int, looked);
        QFETCH(QString, cut);
        PreparedLister endless;
        endless.fallback = [](const QString&) { return CatalogListing{lines({"x.jpg", "a/", "b/"}), {}}; };
        CatalogWalk walk(endless, QStringLiteral("/"), CatalogWalk::Limits{directories, entries});
        int lineCount = 0;
        QStringList photos;
        walk.setLineShown([&](const QString&) { ++lineCount; });
        walk.setPhotoFound([&](const QString& entry) { photos << entry; });
        walk.run();
        QCOMPARE(endless.asked.size(), listed);
        QCOMPARE(lineCount, looked);
        QCOMPARE(walk.cut(), cut);
        // One photo per listed directory. Because a photo receiver is set, found() stays empty.
        QCOMPARE(photos.size(), listed);
        QCOMPARE(photos.first(), QStringLiteral("/x.jpg"));
        QVERIFY(walk.found().isEmpty());
        QVERIFY(walk.unlisted().isEmpty());
    }

    // The report's lists come back from their spool whole and in order, whatever a name holds.
    void reportText() {
        // A name holding CR LF is written as it is, so in the report it splits over two lines.
        CatalogRunResult run;
        run.host = QStringLiteral("ftp.example.com");
        for (const QString& entry :
             {QStringLiteral("/a.jpg"), QStringLiteral("images/b\r\nc.gif"), QStringLiteral("images/b.gif")})
            run.found.append(entry);
        run.added.append(QStringLiteral("images/b.gif"));
        QCOMPARE(catalogReportText(run),
                 QStringLiteral("The following photo files were found on ftp.example.com: \r\n\r\n"
                                "/a.jpg\r\nimages/b\r\nc.gif\r\nimages/b.gif\r\n\r\n\r\n"
                                "The following photo files were were added: \r\n\r\n"
                                "images/b.gif\r\n\r\n\r\n**End of Report**"));
        // The added list can still be read after the report has been made from it.
        QCOMPARE(run.added.last(), QStringLiteral("images/b.gif"));

        // With no photos found, the found section is blank and the added section reads "All files
        // already cataloged." The sections for unlisted directories and for names too long appear
        // only when those lists hold something.
        CatalogRunResult problems;
        problems.host = QStringLiteral("ftp.example.com");
        problems.unlisted.append(
            unlistedLine({QStringLiteral("images/"), QStringLiteral("Error #35761 Request timed out")}));
        problems.tooLong.append(QStringLiteral("/long.jpg"));
        QCOMPARE(
            catalogReportText(problems),
            QStringLiteral("The following photo files were found on ftp.example.com: \r\n\r\n\r\n\r\n"
                           "The following photo files were were added: \r\n\r\n"
                           "All files already cataloged.\r\n\r\n"
                           "The following directories could not be listed: \r\n\r\n"
                           "images/ (Error #35761 Request timed out)\r\n\r\n\r\n"
                           "The following photo files were not added, a name is too long for the catalog: "
                           "\r\n\r\n/long.jpg\r\n\r\n\r\n**End of Report**"));

        CatalogRunResult cut;
        cut.cut = QStringLiteral("The walk stopped at 10 directories.");
        // A cut walk adds its own sentence just before the end marker, and a run with no host set
        // still gives a report.
        QVERIFY(catalogReportText(cut).endsWith(
            QStringLiteral("All files already cataloged.\r\n\r\n"
                           "The catalog run did not walk the whole server: The walk stopped at 10 "
                           "directories.\r\n\r\n\r\n**End of Report**")));
    }
};

CORVALA_TEST_MAIN(CatalogWalkTest)
#include "tst_catalogwalk.moc"
