// Every window of the program opened as a user first sees it: no label, button, check box or option
// button shows its text cut. Run at our font, and again under a screen scale of 1.5.
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/help/frmAbout.h"
#include "app/mainwindow/frmMain.h"
#include "app/splash/frmSplash.h"
#include "catalog/CatalogDatabase.h"
#include "catalog/frmBusy.h"
#include "catalog/frmPhotoCheck.h"
#include "catalog/frmReport.h"
#include "platform/TempDirectory.h"
#include "platform/TextFit.h"
#include "platform/frmMyMsgBox.h"
#include "profiles/ProfileStore.h"
#include "profiles/frmManage.h"
#include "profiles/frmOptions.h"
#include "profiles/frmQuickConnect.h"
#include "transfer/frmLocPic.h"
#include "transfer/frmTransfer.h"
#include "viewer/frmPicViewer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>

// Opens one window, owned by the main window where it has one.
using MakeWindow = std::function<QWidget*(frmMain&)>;
Q_DECLARE_METATYPE(MakeWindow)

class TestWindowTexts : public QObject {
    Q_OBJECT

    std::unique_ptr<frmMain> m_main;

    // Every control whose text is cut, with its text and by how much.
    static QStringList cutTexts(QWidget* window) {
        QStringList cut;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            const QSize over = TextFit::overflow(control);
            if (over.isNull())
                continue;
            const auto* label = qobject_cast<QLabel*>(control);
            const auto* button = qobject_cast<QAbstractButton*>(control);
            const QString text = label ? label->text() : button ? button->text() : QString();
            cut << QStringLiteral("%1 \"%2\": %3 px across, %4 px down")
                       .arg(control->objectName(), text)
                       .arg(over.width())
                       .arg(over.height());
        }
        return cut;
    }

private Q_SLOTS:
    void initTestCase() {
        TempDirectory::settle();
        DoDbCreate();  // "Check for photo" opens only over a catalogue
        Profile saved; // the profile manager opens only over saved profiles
        saved.name = QStringLiteral("Shop");
        saved.server = QStringLiteral("ftp.example.com");
        saved.login = QStringLiteral("seller");
        ProfileStore::ensureFile();
        ProfileStore::insert(saved);
        m_main = std::make_unique<frmMain>();
        m_main->show();
    }
    void cleanupTestCase() { m_main.reset(); }

    void everyTextShowsWhole_data() {
        using Make = MakeWindow;
        QTest::addColumn<Make>("make");
        QTest::newRow("main window") << Make([](frmMain& main) -> QWidget* { return &main; });
        QTest::newRow("splash") << Make([](frmMain&) -> QWidget* { return new frmSplash; });
        QTest::newRow("about") << Make([](frmMain& main) -> QWidget* { return new frmAbout(&main); });
        QTest::newRow("quick connect")
            << Make([](frmMain& main) -> QWidget* { return new frmQuickConnect(main, &main); });
        QTest::newRow("manage profiles")
            << Make([](frmMain& main) -> QWidget* { return new frmManage(&main); });
        QTest::newRow("options") << Make([](frmMain& main) -> QWidget* { return new frmOptions(&main); });
        QTest::newRow("transfer") << Make(
            [](frmMain& main) -> QWidget* { return new frmTransfer(main, &main); });
        QTest::newRow("local photos")
            << Make([](frmMain& main) -> QWidget* { return new frmLocPic(&main, main); });
        QTest::newRow("image viewer") << Make([](frmMain&) -> QWidget* { return new frmPicViewer; });
        QTest::newRow("report viewer")
            << Make([](frmMain& main) -> QWidget* { return new frmReport(&main); });
        QTest::newRow("check for photo")
            << Make([](frmMain& main) -> QWidget* { return new frmPhotoCheck(&main); });
        QTest::newRow("busy") << Make([](frmMain& main) -> QWidget* { return new frmBusy(&main); });
        QTest::newRow("apply to all") << Make([](frmMain& main) -> QWidget* {
            return new frmMyMsgBox(QStringLiteral("The file big.jpg already exists in the local "
                                                  "directory.\nDo you want to replace it?"),
                                   &main);
        });
    }
    void everyTextShowsWhole() {
        QFETCH(MakeWindow, make);
        QWidget* window = make(*m_main);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QStringList cut = cutTexts(window);
        if (window != m_main.get())
            delete window;
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The status label shows every state whole, the padlock beside it and the server after it.
    void everyConnectionStateShowsWhole() {
        frmMain& w = *m_main;
        const QLabel* status = w.findChild<QLabel*>("lblStat");
        const QWidget* lock = w.findChild<QWidget*>("imgLock");
        const QLabel* server = w.findChild<QLabel*>("lblServer");
        for (const auto look : {frmMain::Indicator::NotConnected, frmMain::Indicator::Connecting,
                                frmMain::Indicator::Connected, frmMain::Indicator::Disconnecting}) {
            w.setIndicator(look);
            QVERIFY2(TextFit::overflow(status).isNull(), qPrintable(status->text()));
        }
        w.setIndicator(frmMain::Indicator::NotConnected);
        QVERIFY(status->geometry().right() < lock->x());
        QVERIFY(lock->geometry().right() < server->x());
    }
};

CORVALA_TEST_MAIN(TestWindowTexts)
#include "tst_windowtexts.moc"
