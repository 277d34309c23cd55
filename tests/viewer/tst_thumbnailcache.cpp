// The disk cache of remote thumbnails: found by server, path, size and time of change; bounded,
// the entries used longest ago dropped first; private to the user; kept between runs.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "WaitingPipes.h"
#include "viewer/ThumbnailCache.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {
using Key = ThumbnailCache::Key;

Key key(const QString& path, qint64 size = 1000, const QString& modified = QStringLiteral("20261217055300")) {
    return {QStringLiteral("ftp://u@127.0.0.1:21"), path, size, modified};
}

// Photo-like thumbnails of different colours: each entry's JPEG takes a few kilobytes.
QImage thumb(int seed) {
    return ImageFiles::picture(160, 120, QColor::fromHsv((seed * 47) % 360, 200, 220));
}

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
           std::abs(qBlue(a) - qBlue(b)) < 24;
}

QStringList entries(const QString& directory) {
    return QDir(directory).entryList({QStringLiteral("*.thumb")}, QDir::Files);
}
} // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsOnlyTheSameFileUnchanged_data() {
        QTest::addColumn<Key>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("the same file") << key("/p/a.jpg") << true;
        QTest::newRow("another size") << key("/p/a.jpg", 1001) << false;
        QTest::newRow("changed since") << key("/p/a.jpg", 1000, "20261217055301") << false;
        QTest::newRow("another path") << key("/p/b.jpg") << false;
        QTest::newRow("path differing in case") << key("/p/A.jpg") << false;
        QTest::newRow("another server")
            << Key{"ftp://u@other:21", "/p/a.jpg", 1000, "20261217055300"} << false;
    }
    void findsOnlyTheSameFileUnchanged() {
        QFETCH(Key, asked);
        QFETCH(bool, found);
        QTemporaryDir dir;
        ThumbnailCache cache(dir.filePath("thumbnails"), 1 << 20);
        const QImage stored = thumb(1);
        QVERIFY(cache.store(key("/p/a.jpg"), stored));
        const QImage image = cache.find(asked);
        QCOMPARE(!image.isNull(), found);
        if (found) {
            QCOMPARE(image.size(), stored.size());
            QVERIFY(near(image.pixel(80, 60), stored.pixel(80, 60)));
        }
    }

    void keysThatCannotTellAChangeAreNotCached_data() {
        QTest::addColumn<Key>("unusable");
        QTest::newRow("size unknown") << key("/p/a.jpg", -1);
        QTest::newRow("time unknown") << key("/p/a.jpg", 1000, "");
    }
    void keysThatCannotTellAChangeAreNotCached() {
        QFETCH(Key, unusable);
        QTemporaryDir dir;
        ThumbnailCache cache(dir.filePath("thumbnails"), 1 << 20);
        QVERIFY(!cache.store(unusable, thumb(1)));
        QVERIFY(cache.find(unusable).isNull());
        QVERIFY(entries(cache.directory()).isEmpty());
    }

    void transparentThumbnailsKeepTheirAlpha() {
        QTemporaryDir dir;
        ThumbnailCache cache(dir.filePath("thumbnails"), 1 << 20);
        QImage clear(40, 30, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QVERIFY(cache.store(key("/a.png"), clear));
        QCOMPARE(qAlpha(cache.find(key("/a.png")).pixel(5, 5)), 0);
    }

    // The bound holds after every store, and what goes first is what was used longest ago: a
    // thumbnail looked at again outlives one stored after it.
    void staysWithinItsBoundDroppingTheLeastRecentlyUsed() {
        QTemporaryDir dir;
        const QString where = dir.filePath("thumbnails");
        qint64 entrySize = 0;
        {
            ThumbnailCache probe(dir.filePath("probe"), 1 << 20);
            QVERIFY(probe.store(key("/probe.jpg"), thumb(0)));
            entrySize = probe.bytesUsed();
        }
        // Room for three entries, not four.
        ThumbnailCache cache(where, entrySize * 3 + entrySize / 2);
        for (int i = 0; i < 3; ++i)
            QVERIFY(cache.store(key(QStringLiteral("/p/%1.jpg").arg(i)), thumb(i)));
        QCOMPARE(entries(where).size(), 3);
        QVERIFY(!cache.find(key("/p/0.jpg")).isNull()); // 0 used again: 1 is now the oldest
        QVERIFY(cache.store(key("/p/3.jpg"), thumb(3)));
        QVERIFY(cache.bytesUsed() <= cache.limit());
        QCOMPARE(entries(where).size(), 3);
        QVERIFY(cache.find(key("/p/1.jpg")).isNull());
        for (const char* kept : {"/p/0.jpg", "/p/2.jpg", "/p/3.jpg"})
            QVERIFY2(!cache.find(key(QLatin1String(kept))).isNull(), kept);

        // The next run finds them on disk, and its own bound holds over them: the least recently
        // used of them goes first.
        ThumbnailCache nextRun(where, entrySize * 2 + entrySize / 2);
        QVERIFY(!nextRun.find(key("/p/0.jpg")).isNull());
        QVERIFY(nextRun.store(key("/p/4.jpg"), thumb(4)));
        QVERIFY(nextRun.bytesUsed() <= nextRun.limit());
        QVERIFY(!nextRun.find(key("/p/0.jpg")).isNull());
        QVERIFY(!nextRun.find(key("/p/4.jpg")).isNull());
        QVERIFY(nextRun.find(key("/p/2.jpg")).isNull());
        QVERIFY(nextRun.find(key("/p/3.jpg")).isNull());
    }

    void aBoundOfNothingKeepsNothing() {
        QTemporaryDir dir;
        ThumbnailCache cache(dir.filePath("thumbnails"), 0);
        QVERIFY(!cache.store(key("/a.jpg"), thumb(1)));
        QVERIFY(cache.find(key("/a.jpg")).isNull());
    }

    // An entry replaced by a link to a picture elsewhere (or a second name of one) is no entry: the
    // lookup misses, and the picture keeps its bytes and its time of change.
    void aLinkInPlaceOfAnEntryLeavesItsTargetAlone_data() {
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("a symbolic link") << true;
        QTest::newRow("a second name") << false;
    }
    void aLinkInPlaceOfAnEntryLeavesItsTargetAlone() {
        QFETCH(bool, symbolic);
        QTemporaryDir dir;
        ThumbnailCache cache(dir.filePath("thumbnails"), 1 << 20);
        QVERIFY(cache.store(key("/p/a.jpg"), thumb(1)));
        const QString entry = cache.directory() + "/" + entries(cache.directory()).value(0);
        const QByteArray bytes = ImageFiles::encoded(thumb(2), "png");
        const QString picture = ImageFiles::write(dir.filePath("picture.png"), bytes);
        const QDateTime taken = QDateTime::currentDateTime().addDays(-30);
        QFile pictureFile(picture);
        QVERIFY(pictureFile.open(QIODevice::ReadWrite));
        QVERIFY(pictureFile.setFileTime(taken, QFileDevice::FileModificationTime));
        pictureFile.close();

        QVERIFY(QFile::remove(entry));
        if (symbolic)
            QVERIFY(QFile::link(picture, entry));
        else
            QCOMPARE(::link(QFile::encodeName(picture).constData(), QFile::encodeName(entry).constData()), 0);
        const QImage found = cache.find(key("/p/a.jpg"));
        QCOMPARE(QFileInfo(picture).lastModified(), taken);
        QVERIFY(pictureFile.open(QIODevice::ReadOnly));
        QCOMPARE(pictureFile.readAll(), bytes);
        QVERIFY(found.isNull());
    }

    // Entries replaced by named pipes: a lookup does not wait for a writer that never comes, it
    // misses; the next store puts an entry in the pipe's place.
    void aPipeInPlaceOfAnEntryIsNotWaitedFor() {
        QTemporaryDir dir;
        ThumbnailCache cache(dir.filePath("thumbnails"), 1 << 20);
        QVERIFY(cache.store(key("/p/a.jpg"), thumb(1)));
        QVERIFY(cache.store(key("/p/b.jpg"), thumb(2)));
        QStringList paths;
        for (const QString& name : entries(cache.directory()))
            paths << cache.directory() + "/" + name;
        WaitingPipes pipes(paths);
        QVERIFY(pipes.made());
        QVERIFY(cache.find(key("/p/a.jpg")).isNull());
        QVERIFY(cache.find(key("/p/b.jpg")).isNull());
        QVERIFY(!pipes.waited());
        QVERIFY(cache.store(key("/p/a.jpg"), thumb(1)));
        QVERIFY(!cache.find(key("/p/a.jpg")).isNull());
    }

    void isPrivateToTheUserInItsCacheDirectory() {
        ThumbnailCache& shared = ThumbnailCache::shared();
        QCOMPARE(shared.directory(), qEnvironmentVariable("CORVALA_CACHE_DIR") + "/thumbnails");
        QCOMPARE(shared.limit(), qint64(200) * 1024 * 1024);
        QVERIFY(shared.store(key("/private.jpg"), thumb(1)));
        // Nothing for the group or others (the low six bits of Qt's permission flags).
        const QString entry = shared.directory() + "/" + entries(shared.directory()).value(0);
        for (const QString& path : {qEnvironmentVariable("CORVALA_CACHE_DIR"), shared.directory(), entry})
            QVERIFY2((int(QFileInfo(path).permissions()) & 0x77) == 0, qPrintable(path));
        QVERIFY(QFileInfo(entry).permissions().testFlag(QFile::WriteOwner));
    }
};

CORVALA_TEST_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
