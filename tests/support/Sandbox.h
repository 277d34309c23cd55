#pragma once

#include <QString>
#include <QTemporaryDir>

#include "ScriptedDialogs.h"

// Points the settings, data, cache, temporary and resource directories at a fresh temporary directory,
// so that a test never touches the user's files. The home and the desktop's data directory (where
// the trash lies) point there too, and are put back on destruction. The environment is restored on
// destruction.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    QString root() const { return m_dir.path(); }
    QString configDir() const;
    QString dataDir() const;
    QString tempDir() const;
    // The desktop's data directory (XDG_DATA_HOME); its "Trash" is the home trash.
    QString desktopDataDir() const;
    // A new empty directory below the sandbox.
    QString makeDir(const QString& name) const;
    // Writes a file below the sandbox (directories created) and returns its path.
    QString writeFile(const QString& relativePath, const QByteArray& content) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_home;
    QByteArray m_desktopData;
};

// The program-wide test main: a QApplication, the sandbox for the whole run, dialogs that fail the
// test on any prompt it did not script (instead of waiting for a click), then the test class.
#define CORVALA_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char** argv) {                                                                        \
        qputenv("QT_QPA_PLATFORM",                                                                           \
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));            \
        QApplication app(argc, argv);                                                                        \
        Sandbox sandbox;                                                                                     \
        ScriptedDialogs unexpectedPrompts;                                                                   \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
