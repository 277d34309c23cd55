/*
 * Checks the main window one behaviour at a time: defaults on a first start, the caption's date,
 * geometry and options read from and written to the settings file, the refused close box, the
 * layout pass and how the window applies it, the splitter drag, the check-mark options, the
 * fit-to-window state, the FTP-mode refusal without a host, menu and toolbar captions, and the
 * four indicator looks. Most slots build their own frmMain, and init deletes the settings file and
 * clears gTempDir first so no slot sees another's stored values. Geometry is checked in twips,
 * allowing one pixel of error, because a twip value survives a trip through pixels only to the
 * nearest pixel. Windows that Exit must destroy are made with new and watched through a QPointer.
 */
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/mainwindow/ConnectionIndicator.h"
#include "app/mainwindow/MainCaption.h"
#include "app/mainwindow/MainLayout.h"
#include "app/mainwindow/frmMain.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "platform/Twips.h"
#include "remote/Inet.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace {
// Twips are compared to the pixel they round to.
bool nearTwips(double actual, double expected) {
    // A pixel's width in twips is the allowed error; where a pixel spans 15 twips, an expected
    // 9930 passes for anything from 9915 to 9945. Vertical values are checked with the same
    // horizontal step.
    return std::abs(actual - expected) <= Twips::perPixelX();
}

QWidget* formArea(frmMain& w) {
    // The child named formArea receives the splitter test's mouse events; findChild gives nullptr
    // when no such child exists.
    return w.findChild<QWidget*>(QStringLiteral("formArea"));
}

QPoint toFormPixels(double x, double y) {
    // Each axis has its own conversion, giving the pixel point that the QTest mouse helpers
    // expect.
    return {Twips::toPixelsX(x), Twips::toPixelsY(y)};
}
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every slot. Without a settings file the window falls back to its defaults, and a
    // cleared gTempDir shows whether the window sets it itself.
    void init() {
        QFile::remove(Settings::filePath());
        gTempDir.clear();
    }

    void firstStartWithNoSettings() {
        // Settled before the window exists, so the comparison below shows that the window ends up
        // with the same directory.
        const QString temp = TempDirectory::settle();
        frmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Default place and size in twips, checked once the window is exposed.
        QVERIFY(nearTwips(Twips::fromPixelsX(w.x()), 1635));
        QVERIFY(nearTwips(Twips::fromPixelsY(w.y()), 1410));
        QVERIFY(nearTwips(w.windowWidthTwips(), 9930));
        QVERIFY(nearTwips(w.windowHeightTwips(), 7755));
        // Compared exactly: the default list width is a third of the default window width less 50,
        // so 9930 / 3 - 50 = 3260.
        QCOMPARE(w.lvWidthTwips(), 9930.0 / 3 - 50);
        QVERIFY(w.mnuPromptCatalogRun->isChecked());
        QVERIFY(w.mnuShowReportDef->isChecked());
        QVERIFY(!temp.isEmpty());
        QCOMPARE(gTempDir, temp);

        // Only the prefix is fixed. The date after the blank follows the locale, as
        // captionCarriesTheProgramDate shows.
        QVERIFY(w.windowTitle().startsWith(QStringLiteral("Corvala - Version 2.0.5 ")));
        QCOMPARE(w.shp->fillColor(), QColor(Qt::red));
        QCOMPARE(w.lblStat->text(), QStringLiteral("Not Connected"));
        QVERIFY(w.lblServer->text().isEmpty());
        QCOMPARE(w.LV->topLevelItemCount(), 0);
        QVERIFY(!w.rtf->isVisible() && !w.wb->isVisible() && !w.cmdChangeView->isVisible() &&
                !w.pic->isVisible());
        // Without stored values the FTP control gets a request timeout of 10 and port 21, the
        // standard FTP control port.
        QCOMPARE(w.Inet1().RequestTimeout(), 10);
        QCOMPARE(w.Inet1().RemotePort(), 21);
    }

    void captionCarriesTheProgramDate() {
        const QDateTime stamp(QDate(2026, 12, 16), QTime(11, 34));
        // mainCaption follows QLocale's default locale, so the test sets it for each case and
        // restores the system locale at the end.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // In US English the short date is month/day/two-digit year.
        QCOMPARE(mainCaption(stamp), QStringLiteral("Corvala - Version 2.0.5 12/16/26 "));
        QLocale::setDefault(QLocale::c()); // its short date holds blanks: the date stays whole
        QCOMPARE(mainCaption(stamp), QStringLiteral("Corvala - Version 2.0.5 2026-12-16 "));
        // A null stamp leaves out the date but keeps the trailing blank.
        QCOMPARE(mainCaption(QDateTime()), QStringLiteral("Corvala - Version 2.0.5 "));
        QLocale::setDefault(QLocale::system());
    }

    void storedGeometryAndOptionsAreRestored() {
        // Written before construction, since the constructor reads them; no show is needed to
        // check the results.
        Settings::Keys::frmmaintop.write(QStringLiteral("600"));
        Settings::Keys::frmmainleft.write(QStringLiteral("750"));
        Settings::Keys::frmmainwidth.write(QStringLiteral("12000"));
        Settings::Keys::frmmainheight.write(QStringLiteral("9000"));
        // The list width is written by its plain key name in the program section rather than
        // through a typed key.
        Settings::write(Settings::ProgramSettings, QStringLiteral("frmmainlvwidth"), QStringLiteral("4000"));
        // Lower-case no must uncheck and capital YES must check, so both spellings have to be
        // understood.
        Settings::Keys::PromptForCatalog.write(QStringLiteral("no"));
        Settings::Keys::AhowReportDef.write(QStringLiteral("YES"));
        Settings::Keys::DefTimeOut.write(QStringLiteral("30"));
        Settings::Keys::DefRemPort.write(QStringLiteral("2121"));
        frmMain w;
        QVERIFY(nearTwips(w.windowWidthTwips(), 12000));
        QVERIFY(nearTwips(w.windowHeightTwips(), 9000));
        QCOMPARE(w.lvWidthTwips(), 4000.0);
        QVERIFY(!w.mnuPromptCatalogRun->isChecked());
        QVERIFY(w.mnuShowReportDef->isChecked());
        QCOMPARE(w.Inet1().RequestTimeout(), 30);
        QCOMPARE(w.Inet1().RemotePort(), 2121);
    }

    void exitSavesGeometryUnlessMinimised() {
        {
            // Made with new because Exit destroys the window. The QPointer turns null once
            // deletion has happened, and QTRY_VERIFY waits for that.
            QPointer<frmMain> w = new frmMain;
            w->show();
            // Set after show, in pixels converted from twips; the saved values are compared within
            // a pixel.
            w->resize(Twips::toPixelsX(10500), Twips::toPixelsY(8250));
            w->setLvWidthTwips(3000);
            w->mnuexit->trigger();
            QTRY_VERIFY(w.isNull());
        }
        QVERIFY(nearTwips(Settings::Keys::frmmainwidth.read().toDouble(), 10500));
        QVERIFY(nearTwips(Settings::Keys::frmmainheight.read().toDouble(), 8250));
        // The list width is stored exactly as set, with no pixel rounding.
        QCOMPARE(Settings::Keys::frmMainLVWidth.read(), QStringLiteral("3000"));

        QPointer<frmMain> w = new frmMain;
        w->show();
        w->resize(Twips::toPixelsX(6000), Twips::toPixelsY(5000));
        // Minimised before the closing steps. The stored size checked below is still the first
        // window's, so a minimised window's size is not written.
        w->showMinimized();
        w->runClosingSteps();
        QTRY_VERIFY(w.isNull());
        QVERIFY(nearTwips(Settings::Keys::frmmainwidth.read().toDouble(), 10500));
        QVERIFY(nearTwips(Settings::Keys::frmmainheight.read().toDouble(), 8250));
    }

    void closeBoxIsDisabled() {
        frmMain w;
        w.show();
        // With no close button and close() refused, the window stays up when asked to close.
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
    }

    void layoutPassAtAKnownSize() {
        MainLayoutInput in;
        in.windowWidth = 9930;
        in.windowHeight = 7755;
        in.lv = {0, 900, 3260, 0};
        in.scrbHeight = 255;
        in.scrbVWidth = 255;
        in.cmdChangeViewWidth = 1815;
        in.label1Width = 615;
        // computeMainLayout depends only on its input, so the default window size 9930 x 7755 and
        // the default list width 3260 give fixed results in twips.
        const MainLayout l = computeMainLayout(in);
        QCOMPARE(l.lv.height, 5605.0);
        // The photo area starts 60 twips past the list's right edge: 0 + 3260 + 60 = 3320.
        QCOMPARE(l.pic1.left, 3320.0);
        QCOMPARE(l.pic1.top, 900.0);
        QCOMPARE(l.pic1.height, 5350.0);
        QCOMPARE(l.pic1.width, 6195.0);
        QCOMPARE(l.rtf.width, 6500.0);
        QCOMPARE(l.rtf.height, 5615.0);
        QCOMPARE(l.wb.top, 895.0);
        QCOMPARE(l.wb.height, 5605.0);
        QCOMPARE(l.cmdChangeViewTop, 6535.0);
        QCOMPARE(l.cmdChangeViewLeft, 7975.0);
        QCOMPARE(l.txtDirWidth, 9215.0);
        // The horizontal scroll bar starts where the photo area ends (900 + 5350 = 6250) and
        // shares its width of 6195.
        QCOMPARE(l.scrb.top, 6250.0);
        QCOMPARE(l.scrb.width, 6195.0);
        QCOMPARE(l.scrbV.left, 9525.0);
        QCOMPARE(l.scrbV.height, 5350.0);
        QCOMPARE(l.cmdFillerLeft, 9545.0);
        QCOMPARE(l.cmdFillerTop, 6265.0);
        QCOMPARE(l.shpTop, 6555.0);
        QCOMPARE(l.lblStatTop, 6515.0);
        QCOMPARE(l.lblServerTop, 6515.0);

        // The window applies it.
        frmMain w;
        w.show();
        // lastLayout is the layout the window applied most recently. Each widget's pixel geometry
        // must equal the twip value converted.
        const MainLayout& applied = w.lastLayout();
        QCOMPARE(w.LV->height(), Twips::toPixelsY(applied.lv.height));
        QCOMPARE(w.pic1->x(), Twips::toPixelsX(applied.pic1.left));
        QCOMPARE(w.scrbV->x(), Twips::toPixelsX(applied.scrbV.left));
        QCOMPARE(w.shp->y(), Twips::toPixelsY(applied.shpTop));
    }

    void splitterDropChangesOnlyTheListWidth() {
        frmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const double width = w.windowWidthTwips();
        const double height = w.windowHeightTwips();
        const MainLayout before = w.lastLayout();
        QWidget* area = formArea(w);
        // The list's right edge in twips. The grip lies 25 twips past it and 1000 twips below the
        // list's top, inside the splitter band.
        const double edge = before.lv.left + before.lv.width;
        const QPoint grip = toFormPixels(edge + 25, before.lv.top + 1000);

        QTest::mouseMove(area, grip);
        // Hovering over the band alone switches the cursor to the horizontal resize shape.
        QCOMPARE(w.cursor().shape(), Qt::SizeHorCursor);
        QTest::mousePress(area, Qt::LeftButton, {}, grip);
        // pic3 is the drag bar. It shows only while the button is down and follows the pointer's
        // x.
        QVERIFY(w.pic3->isVisible());
        const QPoint drop = toFormPixels(4500, before.lv.top + 1000);
        QTest::mouseMove(area, drop);
        QCOMPARE(w.pic3->x(), drop.x());
        QTest::mouseRelease(area, Qt::LeftButton, {}, drop);
        QVERIFY(!w.pic3->isVisible());

        // The new list width is the drop point converted back from its pixel, so the comparison
        // can be exact.
        QCOMPARE(w.lvWidthTwips(), Twips::fromPixelsX(drop.x()));
        QCOMPARE(w.windowWidthTwips(), width);
        QCOMPARE(w.windowHeightTwips(), height);
        const MainLayout after = w.lastLayout();
        QCOMPARE(after.lv.height, before.lv.height);
        // The photo area keeps the same 60-twip gap after the list's new edge, and the list's
        // height is unchanged.
        QCOMPARE(after.pic1.left, w.lvWidthTwips() + 60);

        // Away from the splitter the pointer is the default one and a press starts nothing.
        QTest::mouseMove(area, toFormPixels(after.lv.left + after.lv.width + 200, after.lv.top + 1000));
        // 200 twips past the edge lies outside the band.
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    }

    void checkMarkItemsStoreYesOrNo() {
        frmMain w;
        // Checked by default, as on a first start. Each trigger toggles the check and stores the
        // new state at once, capitalised.
        QVERIFY(w.mnuPromptCatalogRun->isChecked());
        w.mnuPromptCatalogRun->trigger();
        QCOMPARE(Settings::Keys::PromptForCatalog.read(), QStringLiteral("No"));
        w.mnuPromptCatalogRun->trigger();
        QCOMPARE(Settings::Keys::PromptForCatalog.read(), QStringLiteral("Yes"));
        w.mnuShowReportDef->trigger();
        QCOMPARE(Settings::Keys::AhowReportDef.read(), QStringLiteral("No"));
        QVERIFY(!w.mnuShowReportDef->isChecked());
    }

    // The toolbar's Fit button, the Options item and Ctrl+0 are one state, stored whenever it changes,
    // with or without a photo shown.
    void fitToWindowIsOneStateWhereverItIsChanged() {
        {
            // The inner block destroys this window before a second one reads the stored state.
            frmMain w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QAction* button = w.toolbarButton(QStringLiteral("fit"));
            // The tool button is clicked with the mouse rather than the action being triggered, so
            // the real button's path is covered.
            QWidget* tool = w.tbToolBar->widgetForAction(button);
            QVERIFY(tool && !button->isChecked() && !w.mnuFitToWindow->isChecked());
            QTest::mouseClick(tool, Qt::LeftButton);
            QVERIFY(button->isChecked());
            QVERIFY(w.fitsToWindow());
            QVERIFY(w.mnuFitToWindow->isChecked());
            QCOMPARE(Settings::Keys::frmMainFitPhoto.read(), QStringLiteral("Yes"));

            w.mnuFitToWindow->trigger();
            QVERIFY(!w.fitsToWindow() && !button->isChecked());
            QCOMPARE(Settings::Keys::frmMainFitPhoto.read(), QStringLiteral("No"));
            w.activateWindow();
            // Ctrl+0 is only taken as a shortcut while the window is active, hence the wait.
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
            QVERIFY(w.fitsToWindow() && button->isChecked() && w.mnuFitToWindow->isChecked());
            QCOMPARE(Settings::Keys::frmMainFitPhoto.read(), QStringLiteral("Yes"));
        }
        // A fresh window restores the last stored Yes into the button, the menu item and its own
        // state.
        frmMain again;
        QVERIFY(again.fitsToWindow() && again.mnuFitToWindow->isChecked());
        QVERIFY(again.toolbarButton(QStringLiteral("fit"))->isChecked());
    }

    void enterFtpModeWithoutHost() {
        ScriptedDialogs dialogs;
        // One answer is queued for the one box each action shows.
        dialogs.answer(MsgAnswer::Ok);
        frmMain w;
        w.mnuEnterFTP->trigger();
        // With no host connected, the Tools item shows only an information box.
        QCOMPARE(dialogs.prompts().size(), 1);
        QCOMPARE(dialogs.last().text, QStringLiteral("Connect to remote host, then enter FTP mode."));
        QCOMPARE(dialogs.last().title, QStringLiteral("Corvala"));
        QCOMPARE(dialogs.last().icon, MsgIcon::Information);
        dialogs.answer(MsgAnswer::Ok);
        // The COMP toolbar action leads to the same refusal, counted as the second prompt.
        w.toolbarButton(QStringLiteral("COMP"))->trigger();
        QCOMPARE(dialogs.prompts().size(), 2);
    }

    void menusAndToolbarAsDocumented() {
        frmMain w;
        // Lists a menu's items, showing a separator as a dash and keeping the ampersands.
        auto captions = [](QMenu* menu) {
            QStringList out;
            for (QAction* a : menu->actions())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return out;
        };
        // The captions as documented; each "&" marks its item's Alt key and only underlines.
        // Connection Security opens the padlock's details (an addition to the documented items).
        QCOMPARE(captions(w.mnuFile),
                 (QStringList{"&New Connect", "&Default Connect", "Connection &Security...", "-", "E&xit"}));
        QCOMPARE(captions(w.mnuTools),
                 (QStringList{"&Quick Connect / Add Profiles", "-", "&Catalog All Photos",
                              "&Search Database For Photo", "&Enter FTP Mode", "-", "&View Local Photos",
                              "&Manage Local Photos", "-", "Manage Server &Profiles"}));
        QCOMPARE(captions(w.mnuCatalog),
                 (QStringList{"Catalog &This Server", "&Prompt For Confirmation", "&Always Show Report"}));
        QCOMPARE(captions(w.mnuoptions),
                 (QStringList{"&View Local Photos", "&Manage Local Files", "&Thumbnails", "-",
                              "&Fit to Window", "-", "&Options"}));
        QCOMPARE(captions(w.mnuhelpd), (QStringList{"&Help", "Pembrook Home&page", "&Contact Info for help",
                                                    "-", "&About Corvala"}));
        QStringList menus;
        for (QAction* a : w.menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus, (QStringList{"&File", "&Tools", "&Options", "&Help"}));

        QStringList tips;
        for (QAction* a : w.tbToolBar->actions())
            tips << (a->isSeparator() ? QStringLiteral("-") : a->toolTip());
        // Tooltips in toolbar order, a separator shown as a dash; two separators stand together
        // after the disconnect button.
        QCOMPARE(tips, (QStringList{"Connect to default server", "Quick Connect / View Profiles", "-",
                                    "Delete selected file", "Up one dir", "Disconnect from server", "-", "-",
                                    "Enter FTP mode", "Catalog all pictures for current server", "-",
                                    "Check database for picture", "View Local Photos", "Manage Local Photos",
                                    "-", "Fit to window", "Show the directory as thumbnails"}));
        // The action stored under the key sdf is a separator, not a button.
        QVERIFY(w.toolbarButton(QStringLiteral("sdf"))->isSeparator());
        QCOMPARE(w.toolbarButton(QStringLiteral("connect"))->text(), QStringLiteral("Connect"));
        QCOMPARE(w.txtDir->toolTip(), QStringLiteral("Current directory on remote server"));
        QCOMPARE(w.cmdFiller->toolTip(), QStringLiteral("Auto Enlarge"));
        QCOMPARE(w.cmdChangeView->text(), QStringLiteral("View As WebPage"));
        QCOMPARE(w.LV->headerItem()->text(0), QStringLiteral("Name"));
    }

    void indicatorLooks_data() {
        QTest::addColumn<int>("look");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("caption");
        // The look goes in as int and is cast back in the slot, because a QTest column needs a
        // type its meta-type system knows.
        QTest::newRow("not connected")
            << int(frmMain::Indicator::NotConnected) << QColor(Qt::red) << "Not Connected";
        // Both in-progress captions end in a blank that the comparison keeps.
        QTest::newRow("connecting") << int(frmMain::Indicator::Connecting) << QColor(Qt::yellow)
                                    << "Connecting ... ";
        QTest::newRow("connected") << int(frmMain::Indicator::Connected) << QColor(Qt::green) << "Connected";
        QTest::newRow("closing") << int(frmMain::Indicator::Disconnecting) << QColor(Qt::magenta)
                                 << "Disconnecting ... ";
    }
    void indicatorLooks() {
        QFETCH(int, look);
        QFETCH(QColor, colour);
        QFETCH(QString, caption);
        frmMain w;
        // Each row sets one look on a fresh window and checks the shape's colour and the caption
        // together.
        w.setIndicator(frmMain::Indicator(look));
        QCOMPARE(w.shp->fillColor(), colour);
        QCOMPARE(w.lblStat->text(), caption);
    }
};

CORVALA_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
