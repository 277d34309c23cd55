/*
 * These tests cover the file-backed store of trusted server identities, which keeps one line per
 * host and port: host, port, key type, fingerprint and the day the server was trusted. Files are
 * seeded with lines the store did not write, to show that those lines survive every rewrite. A
 * fresh TrustStore on the same path shows that lookups come from the file. The helper builds a
 * certificate identity, and `contents` reads a file back, giving empty bytes when it cannot be
 * opened.
 */
#include "Sandbox.h"
#include "remote/TrustStore.h"

#include <QDateTime>
#include <QFile>
#include <QtTest>

namespace {

// trustedOn is left unset, so the store is the one that supplies the day written to the file.
ServerIdentity certificate(const QString& host, int port, const QString& fingerprint) {
    ServerIdentity identity;
    identity.host = host;
    identity.port = port;
    identity.keyType = QStringLiteral("certificate");
    identity.fingerprint = fingerprint;
    return identity;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TrustStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One line a server, by host and port: a second trust of the same server replaces its line, a
    // line of another port or of a person's own stays, and the file is the user's alone.
    void storesOneLineAServer() {
        // QTemporaryDir removes the directory and the store's file when the slot returns.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("trusted-certificates"));
        QFile seed(file);
        QVERIFY(seed.open(QIODevice::WriteOnly));
        seed.write("# servers I trust\nnot a line of ours\n");
        seed.close();

        TrustStore store(file);
        QVERIFY(!store.find(QStringLiteral("ftp.example.com"), 21));
        // The fourth store below uses the same port 21 and differs only in letter case, yet it
        // replaces this line, so hosts are matched without regard to case.
        QVERIFY(
            store.store(certificate(QStringLiteral("FTP.Example.com"), 21, QStringLiteral("SHA256:aaa="))));
        QVERIFY(
            store.store(certificate(QStringLiteral("ftp.example.com"), 990, QStringLiteral("SHA256:bbb="))));
        QVERIFY(store.store(certificate(QStringLiteral("::1"), 21, QStringLiteral("SHA256:ccc="))));
        QVERIFY(
            store.store(certificate(QStringLiteral("ftp.example.com"), 21, QStringLiteral("SHA256:ddd="))));
        // The day written is the current UTC date in ISO form, so the expected text is built from
        // the same clock.
        const QByteArray today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toUtf8();
        // The two seed lines stay first and unchanged. The port-21 line for ftp.example.com comes
        // last because replacing a server drops its old line and appends the new one, while the
        // port-990 line and the "::1" line keep their places.
        QCOMPARE(contents(file), "# servers I trust\nnot a line of ours\n"
                                 "ftp.example.com 990 certificate SHA256:bbb= " +
                                     today +
                                     "\n"
                                     "::1 21 certificate SHA256:ccc= " +
                                     today +
                                     "\n"
                                     "ftp.example.com 21 certificate SHA256:ddd= " +
                                     today + "\n");
        // Masking with every group, other and execute bit must leave no bits, so the file carries
        // at most owner read and write.
        QCOMPARE(QFile::permissions(file) &
                     (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                      QFileDevice::WriteOther | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                      QFileDevice::ExeOther),
                 QFileDevice::Permissions());

        // A second store object reading the same file also finds the host given in mixed case.
        const auto found = TrustStore(file).find(QStringLiteral("Ftp.Example.COM"), 21);
        QVERIFY(found);
        QCOMPARE(found->fingerprint, QStringLiteral("SHA256:ddd="));
        QCOMPARE(found->keyType, QStringLiteral("certificate"));
        QCOMPARE(found->trustedOn, QDateTime::currentDateTimeUtc().date());

        // Removing one port leaves the same host's line for port 990 untouched.
        QVERIFY(store.remove(QStringLiteral("ftp.example.com"), 21));
        QVERIFY(!store.find(QStringLiteral("ftp.example.com"), 21));
        QVERIFY(store.find(QStringLiteral("ftp.example.com"), 990));
        QVERIFY(store.remove(QStringLiteral("nowhere"), 21)); // nothing to remove is no failure
    }

    // Lines of earlier versions hold no day: still found, the day unknown.
    void readsLinesWithoutADay() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("trusted-certificates"));
        QFile seed(file);
        QVERIFY(seed.open(QIODevice::WriteOnly));
        seed.write("ftp.example.com 21 certificate SHA256:aaa=\n");
        seed.close();
        const auto found = TrustStore(file).find(QStringLiteral("ftp.example.com"), 21);
        QVERIFY(found);
        QCOMPARE(found->fingerprint, QStringLiteral("SHA256:aaa="));
        // A line with only four fields still parses, and trustedOn stays an invalid QDate.
        QVERIFY(!found->trustedOn.isValid());
    }

    // A value that would break the line (a blank, a line feed) is never written.
    void refusesWhatWouldBreakALine() {
        QTemporaryDir dir;
        TrustStore store(dir.filePath(QStringLiteral("known-hosts")));
        // A host holding a line feed would split into a second line in the file, so store refuses
        // it and returns false.
        QVERIFY(!store.store(certificate(QStringLiteral("host\nevil 21 certificate SHA256:x"), 21,
                                         QStringLiteral("SHA256:a="))));
        QVERIFY(!store.store(certificate(QStringLiteral("host"), 21, QStringLiteral("SHA256:a b"))));
        // Neither refused call created the file, so the checks happen before anything is written.
        QVERIFY(!QFile::exists(store.filePath()));
    }
};

CORVALA_TEST_MAIN(TrustStoreTest)
#include "tst_truststore.moc"
