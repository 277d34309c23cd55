// What a broken transfer leaves for the next one to continue, and when that is not to be trusted: a
// part continues only the source its record names, a broken upload only the same local file unchanged.
#include "Sandbox.h"
#include "remote/PartialDownload.h"
#include "remote/PartialUploads.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
const QString kSource = QStringLiteral("ftp://127.0.0.1:2121/ seller /photos/photo.jpg");
const RemoteFacts kFacts{2'000'000, QStringLiteral("20261217055300")};

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets the file's time of change `seconds` after `base`.
void setModified(const QString& path, const timespec& base, int seconds) {
    const timespec when{base.tv_sec + seconds, base.tv_nsec};
    const timespec times[2] = {when, when};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}
} // namespace

class PartialTransfersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A part of the same name, size and time from another server, user or path is not this file's.
    void aPartContinuesOnlyItsOwnSource_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("continued");
        QTest::newRow("the same source") << kSource << true;
        QTest::newRow("another server") << "ftp://127.0.0.2:2121/ seller /photos/photo.jpg" << false;
        QTest::newRow("another user") << "ftp://127.0.0.1:2121/ buyer /photos/photo.jpg" << false;
        QTest::newRow("another directory") << "ftp://127.0.0.1:2121/ seller /other/photo.jpg" << false;
    }
    void aPartContinuesOnlyItsOwnSource() {
        QFETCH(QString, source);
        QFETCH(bool, continued);
        QTemporaryDir dir;
        const QString target = dir.filePath("photo.jpg");
        const PartialDownload first(target, kSource);
        StagedFile part(target);
        QVERIFY(part.openPart(first.partPath(), std::nullopt));
        QVERIFY(part.write(QByteArray(1000, 'p').constData(), 1000));
        QVERIFY(first.record(kFacts, part.identity()));

        const PartialDownload next(target, source);
        QCOMPARE(next.partPath(), first.partPath());
        QCOMPARE(next.recorded(), continued ? std::optional(kFacts) : std::nullopt);
        QCOMPARE(next.recordedPart(), continued ? part.identity() : std::nullopt);
    }

    // A broken upload continues only while the local file is the one that was sent: a file edited
    // in place keeps its size, not its time of change.
    void anUploadContinuesOnlyTheUnchangedFile_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("continued");
        QTest::newRow("unchanged") << "none" << true;
        QTest::newRow("edited in place, its size kept") << "edited" << false;
        QTest::newRow("grown") << "grown" << false;
        QTest::newRow("another target") << "target" << false;
    }
    void anUploadContinuesOnlyTheUnchangedFile() {
        QFETCH(QString, change);
        QFETCH(bool, continued);
        QTemporaryDir dir;
        const QString local = dir.filePath("photo.jpg");
        const QString target = QStringLiteral("ftp://127.0.0.1:2121/ seller /up/photo.jpg");
        write(local, QByteArray(4000, 'a'));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(local).constData(), &st), 0);
        PartialUploads::remember(target, local, 1500);
        QCOMPARE(PartialUploads::sentBefore(target, local), std::optional<qint64>(1500));

        QString asked = target;
        if (change == "edited") {
            write(local, QByteArray(4000, 'b'));
            setModified(local, st.st_mtim, 2);
        } else if (change == "grown") {
            write(local, QByteArray(4001, 'a'));
            setModified(local, st.st_mtim, 0);
        } else if (change == "target") {
            asked = QStringLiteral("ftp://127.0.0.1:2121/ seller /other/photo.jpg");
        }
        QCOMPARE(PartialUploads::sentBefore(asked, local),
                 continued ? std::optional<qint64>(1500) : std::nullopt);
        PartialUploads::forget(target);
        QCOMPARE(PartialUploads::sentBefore(target, local), std::nullopt);
    }
};

CORVALA_TEST_MAIN(PartialTransfersTest)
#include "tst_partialtransfers.moc"
