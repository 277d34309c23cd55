/*
 * Checks the settings store from outside. For thirty listed keys, an empty store must give back
 * each key's table default, while section and key names match in any case. Numbers are stored and
 * read as decimal text, and a write lands at once in a file under the directory that the sandbox's
 * config variable names. init deletes that file before every test, so no test sees another's
 * writes. Reads go through Settings::read or a Key's own read, writes through Settings::write,
 * writeNumber or a Key's write, and the on-disk file is opened directly where its form matters.
 */
#include "Sandbox.h"
#include "platform/AppError.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QFile>
#include <QTest>

class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt calls init before each test function, so removing the file here hands every test an empty
    // store; removing a file that is already gone just returns false.
    void init() { QFile::remove(Settings::filePath()); }

    // One row per listed key, named after the key, carrying its section, its name and its table
    // default.
    void freshStoreGivesTheDefaults_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        using namespace Settings::Keys;
        for (const Settings::Key* key :
             {&frmmaintop,       &frmmainheight, &frmmainleft,      &frmmainwidth,   &frmMainLVWidth,
              &PromptForCatalog, &AhowReportDef, &frmtranstop,      &frmtransheight, &frmtransleft,
              &frmtranswidth,    &frmLVLOCWidth, &frmTransHotTrk,   &frmTransHov,    &frmTransMulti,
              &frmTransFR,       &frmPCWid,      &frmPCTop,         &frmPCHei,       &frmPCLef,
              &frmPCDefSearch,   &DefServer,     &DefLogin,         &DefPass,        &DefInitDir,
              &DefTimeOut,       &DefRemPort,    &ConnectOnDefault, &TempDir,        &MadeDir})
            QTest::newRow(qPrintable(key->name)) << key->section << key->name << key->defaultValue;
    }
    void freshStoreGivesTheDefaults() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Passing the default returns it from an empty store; the two-argument read below must
        // give an empty string, so the table default is not filled in behind the caller's back.
        QCOMPARE(Settings::read(section, key, expected), expected);
        QCOMPARE(Settings::read(section, key), QString());
    }

    // The values are compared as the exact text the table holds, not as numbers.
    void tableDefaultsAreTheDocumentedOnes() {
        using namespace Settings::Keys;
        QCOMPARE(frmmaintop.read(), QStringLiteral("1410"));
        QCOMPARE(frmmainheight.read(), QStringLiteral("7755"));
        QCOMPARE(frmmainleft.read(), QStringLiteral("1635"));
        QCOMPARE(frmmainwidth.read(), QStringLiteral("9930"));
        QCOMPARE(PromptForCatalog.read(), QStringLiteral("Yes"));
        QCOMPARE(AhowReportDef.read(), QStringLiteral("Yes"));
        QCOMPARE(frmTransHotTrk.read(), QStringLiteral("0"));
        QCOMPARE(frmTransHov.read(), QStringLiteral("1"));
        QCOMPARE(frmPCWid.read(), QStringLiteral("4275"));
        QCOMPARE(frmPCDefSearch.read(), QStringLiteral("optExact"));
        QCOMPARE(DefTimeOut.read(), QStringLiteral("10"));
        QCOMPARE(DefRemPort.read(), QStringLiteral("21"));
        // ConnectOnDefault's default is empty, so its read must be empty too.
        QVERIFY(ConnectOnDefault.read().isEmpty());
        QCOMPARE(Settings::Keys::frmmaintop.section, QStringLiteral("Program Settings"));
        QCOMPARE(Settings::Keys::DefServer.section, QStringLiteral("Default Settings"));
        QCOMPARE(Settings::Keys::TempDir.section, QStringLiteral("TempDir"));
    }

    void namesIgnoreCase() {
        // Three spellings of one section and key: the later write must replace the earlier one,
        // and either spelling must read it.
        Settings::write(QStringLiteral("Program Settings"), QStringLiteral("frmmainLVWidth"),
                        QStringLiteral("3000"));
        QCOMPARE(Settings::read(QStringLiteral("program settings"), QStringLiteral("frmMainLVWidth")),
                 QStringLiteral("3000"));
        Settings::write(QStringLiteral("PROGRAM SETTINGS"), QStringLiteral("FRMMAINLVWIDTH"),
                        QStringLiteral("3100"));
        QCOMPARE(Settings::Keys::frmMainLVWidth.read(), QStringLiteral("3100"));

        // One value, not three spellings of it.
        QFile file(Settings::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Lowercasing first lets the counts find the entry whichever case it was stored in; one
        // key line and one section header show the writes merged.
        const QByteArray ini = file.readAll().toLower();
        QCOMPARE(ini.count("frmmainlvwidth"), 1);
        QCOMPARE(ini.count("[program"), 1);
    }

    void numbersAreDecimalText() {
        Settings::writeNumber(Settings::ProgramSettings, QStringLiteral("frmmaintop"), 1410);
        // The fraction checks that a non-integer is kept as 9930.5 rather than rounded, and the
        // read back below uses yet another casing of the key.
        Settings::writeNumber(Settings::ProgramSettings, QStringLiteral("frmmainwidth"), 9930.5);
        QCOMPARE(Settings::Keys::frmmaintop.read(), QStringLiteral("1410"));
        QCOMPARE(Settings::Keys::frmmainwidth.read(), QStringLiteral("9930.5"));
        QCOMPARE(Settings::readNumber(Settings::ProgramSettings, QStringLiteral("FrmMainWidth"), 0), 9930.5);

        // Text under a numeric key: readNumber must throw AppError 13 "Type mismatch" instead of
        // quietly returning the fallback 1410.
        Settings::write(Settings::ProgramSettings, QStringLiteral("frmmaintop"), QStringLiteral("high"));
        try {
            Settings::readNumber(Settings::ProgramSettings, QStringLiteral("frmmaintop"), 1410);
            QFAIL("a text that is no number must not read as one");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), 13);
            QCOMPARE(e.description(), QStringLiteral("Type mismatch"));
        }
    }

    void valuesSurviveBetweenRuns() {
        // The write must create the file at once, inside the sandbox's config directory, so a
        // later run can read it back.
        Settings::Keys::DefServer.write(QStringLiteral("ftp.example.org"));
        QVERIFY(QFile::exists(Settings::filePath()));
        QVERIFY(Settings::filePath().startsWith(qEnvironmentVariable("CORVALA_CONFIG_DIR")));
        QCOMPARE(Settings::Keys::DefServer.read(), QStringLiteral("ftp.example.org"));
    }
};

CORVALA_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
