// Every window of the program opened as a user first sees it: no label, button, check box or option
// button shows its text cut. Run at our font, and again under a screen scale of 1.5.
#include "EveryWindow.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/TempDirectory.h"
#include "platform/TextFit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <memory>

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
        prepareEveryWindow();
        m_main = std::make_unique<frmMain>();
        m_main->show();
    }
    void cleanupTestCase() { m_main.reset(); }

    void everyTextShowsWhole_data() {
        QTest::addColumn<MakeWindow>("make");
        for (const WindowCase& window : everyWindow())
            QTest::newRow(window.name) << window.make;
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
