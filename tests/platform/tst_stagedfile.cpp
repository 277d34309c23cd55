// The part a transfer writes beside its destination: held by one transfer at a time.
#include "Sandbox.h"
#include "platform/StagedFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}
} // namespace

class StagedFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two transfers of one file into one directory: the second finds the part held and stages
    // afresh; it never writes into the first's part.
    void aPartInUseIsNotContinued() {
        QTemporaryDir dir;
        const QString destination = dir.filePath("photo.jpg");
        const QString part = dir.filePath(".corvala-test.part");
        {
            StagedFile first(destination);
            QVERIFY(first.openPart(part));
            QVERIFY(first.write("first ", 6));

            StagedFile second(destination);
            QVERIFY(!second.openPart(part));
            QCOMPARE(second.error(), EEXIST);
            QVERIFY(second.open());
            QVERIFY(second.write("second", 6));
            QVERIFY(first.write("half", 4));
            QCOMPARE(read(part), QByteArray("first half"));
        }
        // Released with its transfer, the part is continued by the next.
        StagedFile next(destination);
        QVERIFY(next.openPart(part));
        QCOMPARE(next.size(), 10);
    }
};

CORVALA_TEST_MAIN(StagedFileTest)
#include "tst_stagedfile.moc"
