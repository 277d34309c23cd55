// Every window from the keyboard: Tab reaches each of its controls that takes the keyboard, in the
// order the window reads (top to bottom, a pane or group at a time), and comes back to the first;
// Shift+Tab walks the same ring the other way, and no text box keeps the Tab key for itself.
#include "EveryWindow.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/TempDirectory.h"
#include "transfer/ProgressPanel.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(MakeWindow)

namespace {
QString nameOf(const QWidget* control) {
    return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                           : control->objectName();
}

// The controls of the window a user can reach by Tab: shown, enabled, taking focus by Tab. A group
// of option buttons is one stop (arrows move within it): once one of them has had the focus, the
// toolkit takes the Tab stop from the others.
QStringList reachable(QWidget* window) {
    QStringList names;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->window() == window && control->isVisibleTo(window) && control->isEnabled() &&
            (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy())
            names << nameOf(control);
    }
    names.sort();
    return names;
}

// The controls in the order Tab (or Shift+Tab) visits them, from the one that has the focus, until
// the key comes back to it.
QStringList tabChain(QWidget* window, bool backward) {
    QStringList chain;
    QWidget* first = QApplication::focusWidget();
    for (QWidget* at = first; at && chain.size() < 100;) {
        chain << nameOf(at);
        // Shift+Tab arrives as Backtab from a real keyboard.
        if (backward)
            QTest::keyClick(at, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (at == first || (at && at->window() != window))
            break;
    }
    return chain;
}

// Windows in a state of their own, where controls hidden at opening show.
QList<WindowCase> otherStates() {
    return {
        {"transfer, running with two waiting",
         [](frmMain& main) -> QWidget* {
             auto* window = new frmTransfer(main, &main);
             window->progressPanel().ShowStart(QStringLiteral("Download"));
             window->progressPanel().setQueue({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
             return window;
         }},
        {"image viewer, searching",
         [](frmMain&) -> QWidget* {
             auto* window = new frmPicViewer;
             window->optMode[1]->click();
             return window;
         }},
        // Last: the grid stays on for the main window.
        {"main window, thumbnails",
         [](frmMain& main) -> QWidget* {
             main.mnuThumbnails->trigger();
             return &main;
         }},
    };
}

// The ring Tab takes in each window, from the control that has the focus when it opens.
const QMap<QString, QStringList>& expectedOrders() {
    static const QMap<QString, QStringList> orders{
        {"main window", {"txtDir", "LV", "pic1", "cmdFiller"}},
        {"main window, thumbnails", {"txtDir", "lvThumbs", "pic1", "cmdFiller"}},
        {"splash", {}},
        {"about", {"cmdOK", "cmdSysInfo"}},
        {"quick connect",
         {"cboProfiles", "txtDefFTPSer", "txtLogID", "txtPass", "txtInitDir", "cmdConnect", "cmdSaveProf",
          "cmdUpdateProfile", "cmdManage"}},
        // The fields, the record buttons below them, then the commands at the foot.
        {"manage profiles",
         {"txtProfName", "txtFTPSer", "txtLoginID", "txtPass", "txtIniDir", "datFirst", "datPrevious",
          "datNext", "datLast", "cmdUpdate", "cmdDelete", "cmdCLose"}},
        {"options",
         {"txtDefFTPSer", "txtLogID", "txtPass", "txtInitDir", "txtTimeout", "txtRemPort", "cmdOK",
          "cmdCancel", "cmdApply"}},
        {"transfer", {"dr", "cmdUp0", "lvLoc", "txtRemDir", "cmdUp1", "lvRem", "lblCustomize", "lblBack"}},
        {"transfer, running with two waiting",
         {"dr", "cmdUp0", "lvLoc", "txtRemDir", "cmdUp1", "lvRem", "lblCustomize", "lblBack", "cmdXferCancel",
          "lstXferQueue", "cmdXferQueueRemove"}},
        {"local photos", {"dr", "cmdUp", "Dir1", "lvLoc"}},
        {"image viewer",
         {"cboPattern", "drvList", "DirList", "FilList", "picViewX", "optMode(0)", "cmdAutoImagesOn",
          "cboPicListLot", "picListX", "cmdExit2"}},
        {"image viewer, searching",
         {"cboPattern", "drvList", "DirList", "FilList", "picViewX", "optMode(0)", "cboSearchPattern",
          "cmdSearch", "lisFilesFound", "cmdExit2"}},
        {"report viewer", {"rtfText", "cboFontsize"}},
        {"check for photo", {"txtFName", "optStartsWith", "cmdSearch", "chkDefPeram", "rtfs", "rtf2"}},
        {"busy", {}},
        {"apply to all", {"chkApplyAll", "cmdYes", "cmdNo"}},
    };
    return orders;
}
} // namespace

class TestTabOrder : public QObject {
    Q_OBJECT

    std::unique_ptr<frmMain> m_main;

    QWidget* open(const MakeWindow& make) {
        QWidget* window = make(*m_main);
        window->show();
        window->activateWindow();
        return window;
    }
    void close(QWidget* window) {
        if (window != m_main.get())
            delete window;
        else
            window->hide();
    }

private Q_SLOTS:
    void initTestCase() {
        TempDirectory::settle();
        prepareEveryWindow();
        m_main = std::make_unique<frmMain>();
    }
    void cleanupTestCase() { m_main.reset(); }

    void tabReachesEveryControlInOrder_data() {
        QTest::addColumn<MakeWindow>("make");
        QTest::addColumn<QStringList>("order");
        for (const WindowCase& window : everyWindow() + otherStates()) {
            const QString name = QString::fromLatin1(window.name);
            QVERIFY2(expectedOrders().contains(name), qPrintable(QStringLiteral("no order for ") + name));
            QTest::newRow(window.name) << window.make << expectedOrders().value(name);
        }
    }
    void tabReachesEveryControlInOrder() {
        QFETCH(MakeWindow, make);
        QFETCH(QStringList, order);
        ScriptedDialogs dialogs;
        QWidget* window = open(make);
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window)
            QTest::keyClick(window, Qt::Key_Tab);
        const QStringList forward = tabChain(window, false);
        const QStringList backward = tabChain(window, true);
        const QStringList all = reachable(window);
        close(window);

        QStringList reached = forward;
        reached.sort();
        QCOMPARE(reached, all);
        QCOMPARE(forward, order);
        QStringList reversed = order;
        if (!reversed.isEmpty())
            std::reverse(reversed.begin() + 1, reversed.end());
        QCOMPARE(backward, reversed);
    }

    // Every text box, shown or not yet, hands Tab on instead of typing it.
    void tabLeavesEveryTextBox_data() {
        QTest::addColumn<MakeWindow>("make");
        for (const WindowCase& window : everyWindow())
            QTest::newRow(window.name) << window.make;
    }
    void tabLeavesEveryTextBox() {
        QFETCH(MakeWindow, make);
        ScriptedDialogs dialogs;
        QWidget* window = open(make);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QStringList keepsTab;
        for (QTextEdit* box : window->findChildren<QTextEdit*>()) {
            const bool hidden = box->isHidden();
            box->show();
            box->setFocus(Qt::OtherFocusReason);
            const QString before = box->toPlainText();
            QTest::keyClick(box, Qt::Key_Tab);
            if (box->hasFocus() || box->toPlainText() != before)
                keepsTab << nameOf(box);
            box->setHidden(hidden);
        }
        close(window);
        QCOMPARE(keepsTab, QStringList());
    }
};

CORVALA_TEST_MAIN(TestTabOrder)
#include "tst_taborder.moc"
