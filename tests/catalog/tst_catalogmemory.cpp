// The catalogue walk's memory on a server without end, through the FTP control: what the walk and
// its lister keep does not grow with the directories walked, whatever the length of their paths.
#include "FtpServer.h"
#include "Sandbox.h"
#include "catalog/CatalogWalk.h"
#include "catalog/InetCatalogLister.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"

#include <QTest>
#include <malloc.h>

namespace {
// The bytes the process's heap holds in use now.
qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}
} // namespace

class CatalogMemoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every directory holds 3 sub-directories with long names and 20 photos: the walk soon runs as
    // deep as the server lets it, where each path is thousands of characters long (deeper still the
    // server refuses the command as too long, and the walk names those directories and goes on).
    // After the first hundred directories, the heap grows by less than 2 KB a directory listed
    // (keeping each path walked, its lister's facts or each directory left out would take over 10 KB),
    // and the lister keeps the facts of the directories on the way down only.
    void memoryStaysFlatOnAnEndlessTree_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("directories with unique facts") << "endless-tree-narrow";
        QTest::newRow("directories named by their paths alone") << "endless-tree-narrow-plain";
    }
    void memoryStaysFlatOnAnEndlessTree() {
        QFETCH(QString, server);
        FtpServer::Options options;
        options.hostileCase = server;
        FTP_SERVER_START(ftp, FtpServer::Kind::Pyftpdlib, options);
        Inet inet;
        inet.setRemoteHost(ftp->address());
        inet.setUserName(ftp->user());
        inet.setPassword(ftp->password());
        InetOperation operation(inet);
        operation.list(QString());
        InetCatalogLister lister(operation);
        constexpr int PhotosEach = 20;
        CatalogWalk walk(lister, inet.currentDirectory(), CatalogWalk::Limits{2000, 10'000'000});
        qint64 photos = 0;
        qint64 leftOut = 0;
        qint64 atHundred = 0;
        qsizetype mostKept = 0;
        walk.setPhotoFound([&](const QString&) {
            if (++photos == 100 * PhotosEach)
                atHundred = heapInUse();
            mostKept = qMax(mostKept, lister.keptDirectories());
        });
        walk.setDirectoryLeftOut([&](const CatalogProblem&) { ++leftOut; });
        walk.run();
        const qint64 growth = heapInUse() - atHundred;
        const qint64 listed = photos / PhotosEach - 100;
        QVERIFY(!walk.cut().isEmpty());
        QVERIFY2(listed >= 300 && leftOut > 100,
                 qPrintable(QStringLiteral("%1 listed, %2 left out").arg(listed).arg(leftOut)));
        QVERIFY(walk.unlisted().isEmpty());
        QVERIFY2(mostKept <= CatalogWalk::MaxDepth + 1, qPrintable(QString::number(mostKept)));
        QVERIFY2(growth < 2048 * listed,
                 qPrintable(QStringLiteral("%1 bytes more over %2 directories").arg(growth).arg(listed)));
    }
};

CORVALA_TEST_MAIN(CatalogMemoryTest)
#include "tst_catalogmemory.moc"
