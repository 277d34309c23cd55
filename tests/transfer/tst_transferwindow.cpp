// The transfer window: opening, its settings and list options, the local and remote panes, the
// progress panel and closing it while it waits.
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "SilentServer.h"
#include "TransferFixture.h"
#include "platform/AnimationPlayer.h"
#include "platform/Operation.h"
#include "platform/Settings.h"
#include "platform/Twips.h"
#include "transfer/ProgressPanel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Registering the enum lets QTest data columns hold FtpServer::Kind values, as
// remoteNavigation_data does.
Q_DECLARE_METATYPE(FtpServer::Kind)

namespace {
// One pixel is up to 15 twips at 96 DPI.
constexpr double kPixelTwips = 16;

// Joins the action texts with '|' and writes '-' for each separator, so a whole menu compares as
// one string such as "Delete|-|Upload|-|Rename".
QString actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts.join(QLatin1Char('|'));
}
} // namespace

class TransferWindowTest : public QObject {
    Q_OBJECT
    Sandbox m_box;

private Q_SLOTS:
    // Each test starts without a settings file, so the window opens with its defaults and nothing
    // stored by an earlier test carries over.
    void init() { QFile::remove(Settings::filePath()); }

    void opensWithNoSettings() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->writeFile("a.jpg", "x");
        server->makeDir("images");
        const QString local = m_box.makeDir("opens");
        // Opening the QFile write-only creates an empty file; the temporary closes it at the end
        // of the statement.
        QFile(local + "/one.txt").open(QIODevice::WriteOnly);
        QDir(local).mkdir("sub");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        QVERIFY(w);

        // Placement is compared in twips with a tolerance of kPixelTwips, because the window's
        // position and size pass through whole pixels.
        QVERIFY(qAbs(Twips::fromPixelsX(w->x()) - 1635) < kPixelTwips);
        QVERIFY(qAbs(Twips::fromPixelsY(w->y()) - 1410) < kPixelTwips);
        QVERIFY(qAbs(Twips::fromPixelsX(w->width()) - 9930) < kPixelTwips);
        QVERIFY(qAbs(Twips::fromPixelsY(w->height()) - 7755) < kPixelTwips);
        // This one is exact: 9930 / 2 - 50 = 4915 twips, with no rounding allowed.
        QCOMPARE(w->lvLocWidthTwips(), 9930.0 / 2 - 50);
        // Hot tracking off, the other three on, in the menu as in the lists.
        const QMenu* customize = w->findChild<QMenu*>("mnuCustomize");
        QCOMPARE(actionTexts(customize), "Full Row Selection|Hot Tracking|Mulitselect|Hover Selection");
        for (const char* name : {"mnuFullRowSelect", "mnuMultiselect", "mnuHover"})
            QVERIFY2(w->findChild<QAction*>(name)->isChecked(), name);
        QVERIFY(!w->findChild<QAction*>("mnuHotTracking")->isChecked());
        auto* lvLoc = w->findChild<QTreeWidget*>("lvLoc");
        auto* lvRem = w->findChild<QTreeWidget*>("lvRem");
        for (QTreeWidget* list : {lvLoc, lvRem}) {
            QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
            QVERIFY(list->allColumnsShowFocus());
        }

        // Directories come before files in both panes, and remote directory names carry a trailing
        // '/'.
        QCOMPARE(entryNames(lvLoc), QStringList({"sub", "one.txt"}));
        // canonicalPath resolves links in the sandbox path, so the title is compared with the same
        // resolved form.
        QCOMPARE(w->windowTitle(), "Local path = " + QDir(local).canonicalPath());
        QCOMPARE(entryNames(lvRem), QStringList({"images/", "a.jpg"}));
        QCOMPARE(w->findChild<QLabel*>("lblRemServ")->text(), "Remote Server = " + server->host());
        QCOMPARE(w->findChild<QLabel*>("lblLoc")->text(), "Local Computer");
        QCOMPARE(w->findChild<QLabel*>("lblBack")->text(), "Back to Photo View");
        QCOMPARE(actionTexts(w->findChild<QMenu*>("mnuLvLocPop")), "Delete|-|Upload|-|Rename");
        QCOMPARE(actionTexts(w->findChild<QMenu*>("mnuLVRemPop")),
                 "Delete|-|Download|-|Rename|Make New Directory");

        // Switching an option off, then closing, stores it and the placement.
        w->findChild<QAction*>("mnuMultiselect")->trigger();
        QCOMPARE(lvRem->selectionMode(), QAbstractItemView::SingleSelection);
        w->close();
        // Waits until w reports the window gone, so the settings below are read only after it has
        // been destroyed.
        QTRY_VERIFY(!w);
        QCOMPARE(Settings::Keys::frmTransMulti.read(), "0");
        QCOMPARE(Settings::Keys::frmTransFR.read(), "1");
        QCOMPARE(Settings::Keys::frmTransHotTrk.read(), "0");
        // The stored width passed through pixels, so it is compared within the tolerance; the
        // local list's stored width must equal the exact 4915.
        QVERIFY(qAbs(Settings::Keys::frmtranswidth.read().toDouble() - 9930) < kPixelTwips);
        QCOMPARE(Settings::Keys::frmLVLOCWidth.read().toDouble(), 9930.0 / 2 - 50);
    }

    // Each row stores a value under a key before the window opens, then expects the matching menu
    // item's check state and, after closing, the key written back as "1" or "0".
    void storedOptions_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("on");
        QTest::newRow("full row off") << "frmTransFR"
                                      << "0"
                                      << "mnuFullRowSelect" << false;
        QTest::newRow("multi-select off") << "frmTransMulti"
                                          << "0"
                                          << "mnuMultiselect" << false;
        QTest::newRow("hover off") << "frmTransHov"
                                   << "0"
                                   << "mnuHover" << false;
        QTest::newRow("hot tracking on") << "frmTransHotTrk"
                                         << "1"
                                         << "mnuHotTracking" << true;
        // Any number other than 0 counts as on, as "-1" shows; text that is not a number leaves
        // the default, which is off for hot tracking.
        QTest::newRow("hot tracking: any number but 0") << "frmTransHotTrk"
                                                        << "-1"
                                                        << "mnuHotTracking" << true;
        QTest::newRow("not a number: default kept") << "frmTransHotTrk"
                                                    << "yes"
                                                    << "mnuHotTracking" << false;
    }
    void storedOptions() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, item);
        QFETCH(bool, on);
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        Settings::write(Settings::ProgramSettings, key, value);
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, m_box.makeDir("options"));
        QCOMPARE(w->findChild<QAction*>(item)->isChecked(), on);
        w->close();
        QTRY_VERIFY(!w);
        // On closing, the value is rewritten from the option's state, so "-1" comes back as "1"
        // and "yes" comes back as "0".
        QCOMPARE(Settings::read(Settings::ProgramSettings, key), on ? "1" : "0");
    }

    void splitterDrop() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, m_box.makeDir("split"));
        auto* lvLoc = w->findChild<QTreeWidget*>("lvLoc");
        auto* lvRem = w->findChild<QTreeWidget*>("lvRem");
        // Two pixels right of the local list's right edge, at mid height, falls in the gap between
        // the two lists, where the drag starts.
        const QPoint grab(lvLoc->geometry().right() + 2, lvLoc->geometry().center().y());
        QTest::mouseMove(w, grab);
        QTest::mousePress(w, Qt::LeftButton, {}, grab);
        // The pic3 frame is shown only while the splitter is being dragged.
        QVERIFY(w->findChild<QFrame*>("pic3")->isVisible());
        // The drop point is 3000 twips from the window's left edge. Afterwards the local list
        // measures about 2940 twips and the gap to the remote list about 35.
        const QPoint drop(Twips::toPixelsX(3000), grab.y());
        QTest::mouseMove(w, drop);
        QTest::mouseRelease(w, Qt::LeftButton, {}, drop);
        QVERIFY(!w->findChild<QFrame*>("pic3")->isVisible());
        QVERIFY(qAbs(w->lvLocWidthTwips() - 2940) < kPixelTwips);
        // The list's pixel width must equal the stored twips converted back, so the stored width
        // and the drawn width agree.
        QCOMPARE(lvLoc->width(), Twips::toPixelsX(w->lvLocWidthTwips()));
        QVERIFY(qAbs(Twips::fromPixelsX(lvRem->x() - lvLoc->x() - lvLoc->width()) - 35) < kPixelTwips);
        w->close();
    }

    void localNavigation() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        const QString local = m_box.makeDir("nav");
        QDir(local).mkpath("a/b");
        QFile(local + "/a/b/deep.txt").open(QIODevice::WriteOnly);
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, local);
        auto* lvLoc = w->findChild<QTreeWidget*>("lvLoc");
        // Emits the double-click signal for the current item directly rather than sending mouse
        // events, so the result does not depend on where the row is drawn.
        const auto enter = [&](const QString& name) {
            selectEntries(lvLoc, {name});
            Q_EMIT lvLoc->itemDoubleClicked(lvLoc->currentItem(), 0);
        };
        enter("a");
        enter("b");
        QCOMPARE(entryNames(lvLoc), QStringList({"deep.txt"}));
        QCOMPARE(w->windowTitle(), "Local path = " + QDir(local).canonicalPath() + "/a/b");
        // cmdUp0 goes up one level, from a/b back to a, whose only entry is b.
        w->findChild<QToolButton*>("cmdUp0")->click();
        QCOMPARE(entryNames(lvLoc), QStringList({"b"}));
        w->close();
    }

    void remoteNavigation_data() {
        QTest::addColumn<FtpServer::Kind>("kind");
        QTest::addColumn<QString>("loginDir");
        // The login directory rows check that the Up button stops at the login directory before
        // moving the session itself; the vsftpd row uses a server that lists only with LIST.
        QTest::newRow("pyftpdlib, login at the root") << FtpServer::Kind::Pyftpdlib << "";
        QTest::newRow("pyftpdlib, login below the root") << FtpServer::Kind::Pyftpdlib << "home/me";
        QTest::newRow("vsftpd, LIST only") << FtpServer::Kind::Vsftpd << "";
    }
    void remoteNavigation() {
        QFETCH(FtpServer::Kind, kind);
        QFETCH(QString, loginDir);
        FtpServer::Options options;
        options.loginDirectory = loginDir;
        FTP_SERVER_START(server, kind, options);
        // Files are written below the login directory, so the first listing shows the same entries
        // whichever row runs.
        const QString base = loginDir.isEmpty() ? QString() : loginDir + "/";
        server->writeFile(base + "top.jpg", "t");
        server->writeFile(base + "images/thumbs/small.jpg", "s");
        server->writeFile(base + "images/big.htm", "b");
        // A sibling one level above the login directory is what the listing must show once the
        // session moves up past its start.
        if (!loginDir.isEmpty())
            server->writeFile("home/sibling.txt", "x");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, m_box.makeDir("remnav"));
        auto* lvRem = w->findChild<QTreeWidget*>("lvRem");
        auto* txtRemDir = w->findChild<QLineEdit*>("txtRemDir");
        auto* panel = w->findChild<QLabel*>("sbPanel1");
        const auto enter = [&](const QString& name) {
            selectEntries(lvRem, {name});
            Q_EMIT lvRem->itemDoubleClicked(lvRem->currentItem(), 0);
        };
        // The connect's first listing already shows the login directory, with directories first.
        QCOMPARE(entryNames(lvRem), QStringList({"images/", "top.jpg"}));
        enter("images/");
        QCOMPARE(txtRemDir->text(), "images/");
        QCOMPARE(entryNames(lvRem), QStringList({"thumbs/", "big.htm"}));
        QCOMPARE(lvRem->topLevelItem(1)->data(0, Qt::UserRole).toString(), "ie");
        enter("thumbs/");
        QCOMPARE(txtRemDir->text(), "images/thumbs/");
        QCOMPARE(entryNames(lvRem), QStringList({"small.jpg"}));
        // QTRY_COMPARE waits for the status panel to settle on "Idle" after the listing.
        QTRY_COMPARE(panel->text(), "Idle");

        auto* up = w->findChild<QToolButton*>("cmdUp1");
        up->click();
        QCOMPARE(txtRemDir->text(), "images/");
        up->click();
        QCOMPARE(txtRemDir->text(), "");
        QCOMPARE(entryNames(lvRem), QStringList({"images/", "top.jpg"}));
        if (!loginDir.isEmpty()) {
            // From the top of the box's path the session itself moves up.
            up->click();
            // At the top the path box stays empty, yet the list shows the login directory's
            // parent: "me/" and "sibling.txt".
            QCOMPARE(txtRemDir->text(), "");
            QCOMPARE(entryNames(lvRem), QStringList({"me/", "sibling.txt"}));
        }
        // Navigating raises no message in any row.
        QVERIFY(dialogs.prompts().isEmpty());
        w->close();
    }

    void badLogin() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        // With "wrong" passed in, the server refuses the login with 530, which the expected
        // message quotes.
        MainStandIn main(*server, QStringLiteral("wrong"));
        ScriptedDialogs dialogs;
        // The Ok answer is queued before the window opens, because the message comes up while
        // openTransferWindow runs.
        dialogs.answer(MsgAnswer::Ok);
        auto w = openTransferWindow(main, m_box.makeDir("badlogin"));
        QCOMPARE(dialogs.prompts().size(), 1);
        QCOMPARE(dialogs.last().title, "Unable to connect.");
        QCOMPARE(dialogs.last().icon, MsgIcon::Information);
        QCOMPARE(
            dialogs.last().text,
            "Unable to connect to remote server '" + server->host() +
                "', make sure your user name and password are correct. If you are sure they are correct the "
                "server may be experiencing dificulties at this time. You might want to keep trying.\n"
                "The server refused the login: 530 Authentication failed.");
        // After the refused login the remote list stays empty.
        QCOMPARE(w->findChild<QTreeWidget*>("lvRem")->topLevelItemCount(), 0);
        w->close();
    }

    void panelTexts() {
        // Pairs of state number and expected text. State 6 shows the same text as 5, 8 shows an
        // empty text, and 11 is not included.
        const std::pair<int, const char*> states[] = {{0, "Waiting for command"},
                                                      {1, "Resolving host ..."},
                                                      {2, "Found Address ..."},
                                                      {3, "Connecting ..."},
                                                      {4, "Connected!"},
                                                      {5, "Transferring file ..."},
                                                      {6, "Transferring file ..."}, // 6 keeps the text
                                                      {7, "Receiving Response ..."},
                                                      {8, ""},
                                                      {9, "Page Retreived"},
                                                      {10, "Disconnected"},
                                                      {12, "Idle"}};
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        auto w = openTransferWindow(main, m_box.makeDir("states"));
        for (const auto& [state, text] : states) {
            // The state signal is emitted on the window's own control directly, without any
            // network traffic.
            Q_EMIT w->Inet1().StateChanged(state);
            // The texts show the latest state within a tenth of a second.
            QTRY_COMPARE(w->findChild<QLabel*>("sbPanel1")->text(), QLatin1String(text));
            QTRY_COMPARE(w->findChild<QLabel*>("lblServStat")->text(), "Status = " + QLatin1String(text));
        }
        w->close();
    }

    void progressPanelClips() {
        // A panel that has not been started stays hidden even when its parent is shown.
        QWidget window;
        ProgressPanel panel(&window);
        QVERIFY(!panel.isVisible());
        window.show();
        const std::pair<const char*, const char*> kinds[] = {
            {"Sending", "FileCopy.avi"}, {"Download", "download.avi"}, {"Delete", "FileDel.avi"}};
        // Each known kind loads its own clip, opens it and plays it, replacing the clip loaded for
        // the kind before.
        for (const auto& [kind, clip] : kinds) {
            panel.ShowStart(QLatin1String(kind));
            QVERIFY(panel.isVisible());
            QCOMPARE(panel.clipName(), QLatin1String(clip));
            QVERIFY(panel.animation()->isOpen());
            QVERIFY(panel.animation()->isPlaying());
        }
        panel.ShowStop();
        QVERIFY(!panel.isVisible());
        QVERIFY(!panel.animation()->isPlaying());
        // Another kind keeps the clip that is loaded and plays it.
        panel.ShowStart(QStringLiteral("Other"));
        QCOMPARE(panel.clipName(), "FileDel.avi");
        QVERIFY(panel.animation()->isPlaying());
    }

    // Closing while the connect's listing still arrives cancels it, lets it unwind and saves.
    void closeDuringSlowListing_data() {
        // closeAfterMs is how long after the window is created the close comes; cancelFirst
        // cancels the control's operation before closing.
        QTest::addColumn<int>("closeAfterMs");
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("at once after opening") << 0 << false;
        QTest::newRow("during the listing") << 400 << false;
        // Cancel frees the control's slot at once; the listing's frame has not returned yet.
        QTest::newRow("after Cancel, during the listing") << 400 << true;
    }
    void closeDuringSlowListing() {
        QFETCH(int, closeAfterMs);
        QFETCH(bool, cancelFirst);
        FtpServer::Options options;
        // At 4000 bytes a second, the listing of 400 long names is still arriving when the timer
        // fires.
        options.throttleBytesPerSecond = 4000;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        for (int i = 0; i < 400; ++i)
            server->writeFile(QStringLiteral("photo_with_a_long_name_%1.jpg").arg(i), "x");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        // This window is built without a local path, so the working directory is set to a sandbox
        // folder first.
        QDir::setCurrent(m_box.makeDir("slow"));
        auto* window = new frmTransfer(main);
        // WA_DeleteOnClose makes close() delete the window, which sets the QPointer to null for
        // QTRY_VERIFY(!w).
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<frmTransfer> w(window);
        QElapsedTimer clock;
        clock.start();
        bool savedAtOnce = false;
        // The window is the timer's context, so the lambda does not run if the window is already
        // gone. With 0 ms the timer can fire only once events are processed, inside or after
        // Form_Load.
        QTimer::singleShot(closeAfterMs, window, [&, window] {
            if (cancelFirst)
                main.inet.operations().cancel();
            window->close();
            // Records whether the settings were already written when close() returned.
            savedAtOnce = !Settings::read(Settings::ProgramSettings, QStringLiteral("frmTransFR")).isEmpty();
        });
        window->Form_Load();
        if (closeAfterMs > 0) // the close came while the listing's frame was on the stack
            QVERIFY(!savedAtOnce);
        QTRY_VERIFY(!w);
        QVERIFY(clock.elapsed() < 5000);
        // Once the window is gone the full-row option has been saved with its default of "1", and
        // no message was raised along the way.
        QCOMPARE(Settings::read(Settings::ProgramSettings, QStringLiteral("frmTransFR")), "1");
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // A server that takes the connection and never greets: while the window's connect waits for
    // it, Escape still goes back to the photo view, and the window goes once the login unwound,
    // long before the connect's time-out, without a message.
    void escapeWhileTheServerNeverGreets() {
        SilentServer silent;
        QVERIFY(silent.isListening());
        // The main window's control as the transfer window copies it.
        struct SilentMain : MainWindowLink {
            void DoHeaderGrab(QString&, QString&, QString&, QString&, QString&) override {}
            Inet& Inet1() override { return inet; }
            void showLocalPhoto(const QString&) override {}
            Inet inet;
        } main;
        main.inet.setRemoteHost(QStringLiteral("127.0.0.1"));
        main.inet.setRemotePort(silent.port());
        main.inet.setUserName(QStringLiteral("seller"));
        main.inet.setPassword(QStringLiteral("secret"));
        ScriptedDialogs dialogs;
        QDir::setCurrent(m_box.makeDir("silent"));
        auto* window = new frmTransfer(main);
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<frmTransfer> w(window);
        window->show();
        // Once the control reports StillExecuting, meaning the connect is waiting, Escape is sent
        // to the local list.
        whenReady(
            window, [&] { return w->Inet1().StillExecuting(); },
            [&] { QTest::keyClick(w->findChild<QTreeWidget*>("lvLoc"), Qt::Key_Escape); });
        // Form_Load starts the connect that waits for the greeting, and the Escape arrives during
        // that wait.
        window->Form_Load();
        // The window must go without waiting for the connect's time-out and without raising any
        // message.
        QTRY_VERIFY(!w);
        QVERIFY(dialogs.prompts().isEmpty());
    }
};

CORVALA_TEST_MAIN(TransferWindowTest)
#include "tst_transferwindow.moc"
