/*
 * Tests for protectSecret and unprotectSecret: a protected value starts with
 * ProtectedSecretMarker, differs on every call, and reads back only with the key that
 * SecretKeyStore keeps in the configuration directory. Shorter values, even ones that begin with
 * the marker, are treated as plain passwords stored earlier and returned unchanged. The key file
 * must be a 32-byte regular file with mode 0600, or protecting throws PathFileAccess and leaves
 * the file as it was. initTestCase turns off the keyring and drops any cached key, and
 * OtherConfigDir points each test at its own empty directory.
 */
#include "Sandbox.h"
#include "platform/AppError.h"
#include "platform/SecretKeyStore.h"
#include "platform/SecretProtection.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Points the configuration directory, and with it the key file, elsewhere for its lifetime.
class OtherConfigDir {
public:
    // m_previous is declared before m_dir, so the old value is saved before the temporary
    // directory exists; the destructor restores it before m_dir removes the directory.
    OtherConfigDir() : m_previous(qgetenv("CORVALA_CONFIG_DIR")) {
        qputenv("CORVALA_CONFIG_DIR", m_dir.path().toLocal8Bit());
    }
    ~OtherConfigDir() { qputenv("CORVALA_CONFIG_DIR", m_previous); }
    QString path() const { return m_dir.path(); }

private:
    QByteArray m_previous;
    QTemporaryDir m_dir;
};

// Returns the AppError's description, or an empty string when the value reads back; any other
// exception passes through.
QString unprotectError(const QString& stored) {
    try {
        unprotectSecret(stored);
    } catch (const AppError& error) {
        return error.description();
    }
    return {};
}

mode_t modeOf(const QString& path) {
    struct stat facts {};
    // lstat does not follow a symbolic link, and 07777 keeps the permission bits without the file
    // type; a failed lstat gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &facts) == 0 ? (facts.st_mode & 07777) : 0;
}

} // namespace

class TestSecretProtection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void emptyMeansNoPassword();
    void plainValuesOfEarlierVersionsReadAsThemselves_data();
    void plainValuesOfEarlierVersionsReadAsThemselves();
    void anotherKeyOrAChangedValueFailsClearly();
    void keyFileIsPrivate();
    void unsafeKeyFilesAreRefused_data();
    void unsafeKeyFilesAreRefused();
    void silentKeyringFallsBackToTheKeyFileQuickly();
};

// Forgetting the cached key makes the store load or create it under the directory in force for
// each test.
void TestSecretProtection::initTestCase() {
    qputenv("CORVALA_NO_KEYRING", "1");
    SecretKeyStore::forget();
}

void TestSecretProtection::roundTrip_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("simple") << "secret";
    QTest::newRow("apostrophe, blank and non-ASCII") << "pa'ss wörd €";
    QTest::newRow("thirty characters") << QString(30, u'x');
    QTest::newRow("long") << QString(200, u'y');
    QTest::newRow("looks like the marker") << "enc1:abc";
}

void TestSecretProtection::roundTrip() {
    QFETCH(QString, password);
    const QString stored = protectSecret(password);
    QVERIFY(stored.startsWith(ProtectedSecretMarker));
    // The length rule separates protected values from plain ones: a value that starts with the
    // marker but has 30 characters or fewer is read as plain.
    QVERIFY2(stored.size() > 30, "an earlier version's plain password could be taken for a protected one");
    QVERIFY(isProtectedSecret(stored));
    QVERIFY(!stored.contains(password));
    QCOMPARE(unprotectSecret(stored), password);
    // A fresh nonce every time: equal passwords are not seen to be equal.
    QVERIFY(protectSecret(password) != stored);
    // The stored form does not tell the length of a short password.
    if (password.toUtf8().size() < 32)
        QCOMPARE(stored.size(), protectSecret(QStringLiteral("a")).size());
}

void TestSecretProtection::emptyMeansNoPassword() {
    // Empty in gives empty out, and the result is an empty string rather than a null one.
    QCOMPARE(protectSecret(QString()), QString());
    QVERIFY(!protectSecret(QString()).isNull());
    QCOMPARE(unprotectSecret(QString()), QString());
}

void TestSecretProtection::plainValuesOfEarlierVersionsReadAsThemselves_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("a typed password") << "mypass";
    QTest::newRow("thirty characters") << QString(30, u'z');
    // Starts with the marker but is too short to be protected, so it is returned as written.
    QTest::newRow("the marker in a short value") << "enc1:AAAAAAAAAAAAAAAAAAAAAAAAA";
}

void TestSecretProtection::plainValuesOfEarlierVersionsReadAsThemselves() {
    QFETCH(QString, stored);
    QVERIFY(!isProtectedSecret(stored));
    QCOMPARE(unprotectSecret(stored), stored);
}

void TestSecretProtection::anotherKeyOrAChangedValueFailsClearly() {
    const QString stored = protectSecret(QStringLiteral("secret"));
    {
        // A fresh directory holds a different key, so reading fails and a key file is created
        // there.
        OtherConfigDir other; // another user's key
        const QString error = unprotectError(stored);
        QVERIFY2(error.contains(QLatin1String("could not be unprotected")), qPrintable(error));
        QVERIFY(QFile::exists(SecretKeyStore::keyFilePath()));
    }
    // With the directory restored, the original key reads the value again.
    QCOMPARE(unprotectSecret(stored), QStringLiteral("secret"));

    QString changed = stored;
    // The character is replaced by 'A' or 'B', whichever differs, so the value always changes.
    changed[changed.size() - 5] = changed[changed.size() - 5] == u'A' ? u'B' : u'A';
    QVERIFY(!unprotectError(changed).isEmpty());
    // Cut short and lengthened values must also fail, not return a wrong password.
    QVERIFY(!unprotectError(stored.left(40)).isEmpty());
    QVERIFY(!unprotectError(stored + QStringLiteral("!!")).isEmpty());
}

void TestSecretProtection::keyFileIsPrivate() {
    OtherConfigDir fresh;
    const QString path = SecretKeyStore::keyFilePath();
    QVERIFY(path.startsWith(fresh.path()));
    QVERIFY(!QFile::exists(path));
    const QString stored = protectSecret(QStringLiteral("secret"));
    QCOMPARE(modeOf(path), mode_t(0600));
    // A 32-byte key, and secret.key is the only file left in the directory.
    QCOMPARE(QFileInfo(path).size(), qint64(32));
    QCOMPARE(QDir(fresh.path()).entryList(QDir::Files), QStringList{QStringLiteral("secret.key")});

    // The key is read back from the file, not only held in memory.
    SecretKeyStore::forget();
    QCOMPARE(unprotectSecret(stored), QStringLiteral("secret"));
}

void TestSecretProtection::unsafeKeyFilesAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("readable by others") << "mode 0644"
                                        << "its mode must be 0600";
    QTest::newRow("symbolic link") << "symlink"
                                   << "symbolic link";
    QTest::newRow("wrong size") << "short"
                                << "does not hold a key";
    QTest::newRow("directory") << "directory"
                               << "not a regular file";
}

void TestSecretProtection::unsafeKeyFilesAreRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    OtherConfigDir fresh;
    const QString path = SecretKeyStore::keyFilePath();
    const QString target = fresh.path() + QStringLiteral("/elsewhere.key");
    // For the link case the bytes are written to a separate target file and the key path becomes a
    // link to it.
    QFile file(kind == QLatin1String("symlink") ? target : path);
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The short case writes 16 bytes instead of 32.
        file.write(QByteArray(kind == QLatin1String("short") ? 16 : 32, 'k'));
        file.close();
        // The 0644 row adds group and other read permission; every other row uses 0600.
        QVERIFY(file.setPermissions(kind == QLatin1String("mode 0644")
                                        ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther
                                        : QFile::ReadOwner | QFile::WriteOwner));
    }
    if (kind == QLatin1String("symlink"))
        QVERIFY(QFile::link(target, path));

    try {
        protectSecret(QStringLiteral("secret"));
        QFAIL("an unsafe key file was used");
    } catch (const AppError& error) {
        QCOMPARE(error.number(), ErrorNumber::PathFileAccess);
        QVERIFY2(error.description().contains(reason), qPrintable(error.description()));
        // The message names the refused path.
        QVERIFY(error.description().contains(path));
    }
    // Left as it was: never replaced by a new key, which would lose every stored password.
    if (kind == QLatin1String("short"))
        QCOMPARE(QFileInfo(path).size(), qint64(16));
}

// The keyring is switched on, but the session bus address points nowhere, so protectSecret has to
// fall back to the key file.
void TestSecretProtection::silentKeyringFallsBackToTheKeyFileQuickly() {
    // No session bus to reach: the keyring cannot answer, as on a headless machine.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvala-test-bus");
    qunsetenv("CORVALA_NO_KEYRING");
    OtherConfigDir fresh;
    const QString stored = protectSecret(QStringLiteral("secret"));
    // Both variables are restored right after the call, so the checks and later tests run without
    // the keyring.
    qputenv("CORVALA_NO_KEYRING", "1");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    QVERIFY(QFile::exists(SecretKeyStore::keyFilePath()));
    QCOMPARE(unprotectSecret(stored), QStringLiteral("secret"));
}

CORVALA_TEST_MAIN(TestSecretProtection)
#include "tst_secretprotection.moc"
