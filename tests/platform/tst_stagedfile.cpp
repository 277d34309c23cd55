// The part a transfer writes beside its destination: held by one transfer at a time, and only ever
// the file its record noted; whatever else stands under its name is left as it is.
#include "Sandbox.h"
#include "platform/StagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

std::optional<StagedFile::Identity> identityOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return StagedFile::Identity{st.st_dev, st.st_ino};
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
        std::optional<StagedFile::Identity> noted;
        {
            StagedFile first(destination);
            QVERIFY(first.openPart(part, std::nullopt));
            noted = first.identity();
            QVERIFY(noted);
            QVERIFY(first.write("first ", 6));

            StagedFile second(destination);
            QVERIFY(!second.openPart(part, noted));
            QCOMPARE(second.error(), EEXIST);
            QVERIFY(second.open());
            QVERIFY(second.write("second", 6));
            QVERIFY(first.write("half", 4));
            QCOMPARE(read(part), QByteArray("first half"));
        }
        // Released with its transfer, the part is continued by the next.
        StagedFile next(destination);
        QVERIFY(next.openPart(part, noted));
        QCOMPARE(next.size(), 10);
    }

    // Only the part the record noted is continued. A part of ours it does not name starts over as a
    // new file; anything else under the part's name is never opened, written or removed, and the
    // transfer stages afresh beside it.
    void onlyTheNotedPartIsContinued_data() {
        QTest::addColumn<QString>("there");
        QTest::newRow("the noted part") << "noted";
        QTest::newRow("a part of ours the record does not name") << "other part";
        QTest::newRow("a second name of a file elsewhere") << "hard link";
        QTest::newRow("a symbolic link to a file elsewhere") << "symbolic link";
        QTest::newRow("a named pipe") << "pipe";
        QTest::newRow("someone else's file") << "foreign";
    }
    void onlyTheNotedPartIsContinued() {
        QFETCH(QString, there);
        QTemporaryDir dir;
        QTemporaryDir elsewhereDir;
        const QString destination = dir.filePath("photo.jpg");
        const QString part = dir.filePath(".corvala-test.part");
        const QString elsewhere = elsewhereDir.filePath("f");
        write(elsewhere, "someone's file");
        const QByteArray native = QFile::encodeName(part);
        std::optional<StagedFile::Identity> noted;
        if (there == "noted" || there == "other part") {
            write(part, "half");
            noted = identityOf(part);
            if (there == "other part") { // the same bytes, another file
                write(part + ".copy", "half");
                QCOMPARE(::rename(QFile::encodeName(part + ".copy").constData(), native.constData()), 0);
            }
        } else if (there == "hard link") {
            QCOMPARE(::link(QFile::encodeName(elsewhere).constData(), native.constData()), 0);
            noted = identityOf(part); // even as the record's own
        } else if (there == "symbolic link") {
            QVERIFY(QFile::link(elsewhere, part));
        } else if (there == "foreign") {
            if (::geteuid() != 0)
                QSKIP("only the administrator can make a file someone else's");
            write(part, "theirs");
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
            noted = identityOf(part);
        } else {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        }
        const auto before = identityOf(part);

        StagedFile staged(destination);
        // Off the test's thread: an open that waits on the pipe is let go by a reader, and fails.
        auto opening = std::async(std::launch::async, [&] { return staged.openPart(part, noted); });
        if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            const int reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            opening.wait();
            ::close(reader);
            QFAIL("the part's open waited on a pipe");
        }
        const bool opened = opening.get();
        QCOMPARE(read(elsewhere), QByteArray("someone's file"));
        if (there == "noted" || there == "other part") {
            QVERIFY(opened);
            QCOMPARE(staged.size(), there == "noted" ? 4 : 0);
            QCOMPARE(staged.identity() == before, there == "noted");
            QVERIFY(staged.write("more", 4));
            QVERIFY(staged.commit(std::nullopt, false));
            QCOMPARE(read(destination), there == "noted" ? QByteArray("halfmore") : QByteArray("more"));
        } else {
            QVERIFY(!opened);
            QCOMPARE(identityOf(part), before);
            QVERIFY(staged.open());
            QVERIFY(staged.write("whole", 5));
            QVERIFY(staged.commit(std::nullopt, false));
            QCOMPARE(read(destination), QByteArray("whole"));
            QCOMPARE(identityOf(part), before);
            QCOMPARE(read(elsewhere), QByteArray("someone's file"));
        }
    }
};

CORVALA_TEST_MAIN(StagedFileTest)
#include "tst_stagedfile.moc"
