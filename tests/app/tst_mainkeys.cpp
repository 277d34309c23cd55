// The main window and the windows it opens, worked from the keyboard: the menus' keys, the keys of
// the remote list, Escape on every dialog and tool window, the list read again after the transfer
// window changed it, and "Default Connect" once Options saved a default server.
#include "FtpServer.h"
#include "ImageFiles.h"
#include "MainListNames.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CatalogDatabase.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "profiles/PasswordBox.h"
#include "profiles/ProfileStore.h"
#include "profiles/frmOptions.h"
#include "remote/Inet.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
void makeCurrent(frmMain& w, const QString& name) {
    const auto found = w.LV->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    w.LV->setCurrentItem(found.first());
    w.LV->setFocus();
}

// A visible top-level window of this object name, or null.
QWidget* shownWindow(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible())
            return window;
    }
    return nullptr;
}

// The caption as the menu shows it: the mnemonic's "&" only underlines.
QString shown(const QString& caption) {
    QString text = caption;
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}
} // namespace

class MainKeysTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FtpServer> server;

    std::unique_ptr<frmMain> connected() {
        auto w = std::make_unique<frmMain>();
        w->show();
        QString host = server->address(), login = server->user(), pass = server->password(), dir,
                useDefault = QStringLiteral("no");
        w->DoHeaderGrab(host, login, pass, dir, useDefault);
        return w;
    }

private Q_SLOTS:
    void initTestCase() {
        server = FtpServer::start(FtpServer::Kind::Pyftpdlib);
        QVERIFY2(server, qPrintable(FtpServer::lastError()));
        gTempDir = TempDirectory::settle();
    }

    void init() {
        QDir(server->root()).removeRecursively();
        QDir().mkpath(server->root());
        QFile::remove(Settings::filePath());
        Settings::Keys::TempDir.write(gTempDir);
        server->makeDir(QStringLiteral("photos"));
        server->writeFile(QStringLiteral("b.jpg"),
                          ImageFiles::encoded(ImageFiles::picture(40, 30, Qt::red), "jpg"));
    }

    // Every menu and item has its mnemonic, and no two items of one menu share one; the desktop's
    // keys show beside their items.
    void menusHaveMnemonicsAndKeys() {
        frmMain w;
        QList<QMenu*> menus;
        for (QAction* menu : w.menuBar()->actions())
            menus << menu->menu();
        menus << w.mnuCatalog;
        QSet<QChar> bar;
        for (QAction* menu : w.menuBar()->actions()) {
            const qsizetype at = menu->text().indexOf(QLatin1Char('&'));
            QVERIFY2(at >= 0, qPrintable(menu->text()));
            QVERIFY2(!bar.contains(menu->text().at(at + 1).toLower()), qPrintable(menu->text()));
            bar.insert(menu->text().at(at + 1).toLower());
        }
        for (QMenu* menu : menus) {
            QSet<QChar> letters;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                const qsizetype at = item->text().indexOf(QLatin1Char('&'));
                QVERIFY2(at >= 0, qPrintable(item->text()));
                const QChar letter = item->text().at(at + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(item->text()));
                letters.insert(letter);
            }
        }
        QCOMPARE(shown(w.mnuexit->text()), QStringLiteral("Exit"));
        QCOMPARE(w.mnuexit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(w.mnuhelp->shortcut(), QKeySequence(QStringLiteral("F1")));
    }

    // The window's keys reach their items: Alt+F opens File, Ctrl+Q is File "Exit", F1 is Help.
    void windowKeys() {
        ScriptedDialogs dialogs;
        frmMain w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(w.mnuFile->isVisible());
        w.mnuFile->close();

        int exits = 0;
        QObject::disconnect(w.mnuexit, &QAction::triggered, nullptr, nullptr);
        connect(w.mnuexit, &QAction::triggered, this, [&exits] { ++exits; });
        QTest::keyClick(w.LV, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(exits, 1);

        QTest::keyClick(w.LV, Qt::Key_F1);
        QTRY_VERIFY(shownWindow(QStringLiteral("frmReport")));
        QTest::keyClick(shownWindow(QStringLiteral("frmReport")), Qt::Key_Escape);
        QTRY_VERIFY(!shownWindow(QStringLiteral("frmReport")));
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // The keys of the remote list and their effects, on a real server.
    void listKeys_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("effect");
        QTest::newRow("Enter opens a directory") << "photos/" << int(Qt::Key_Return) << "in photos/";
        QTest::newRow("Enter views a photo") << "b.jpg" << int(Qt::Key_Enter) << "photo shown";
        QTest::newRow("Backspace goes up") << "photos/" << int(Qt::Key_Backspace) << "up";
        QTest::newRow("Delete asks, then deletes") << "b.jpg" << int(Qt::Key_Delete) << "deleted";
        QTest::newRow("F5 lists again") << "b.jpg" << int(Qt::Key_F5) << "new file listed";
    }
    void listKeys() {
        QFETCH(QString, current);
        QFETCH(int, key);
        QFETCH(QString, effect);
        ScriptedDialogs dialogs;
        auto w = connected();
        if (effect == QLatin1String("up")) {
            makeCurrent(*w, QStringLiteral("photos/"));
            QTest::keyClick(w->LV, Qt::Key_Return);
            QCOMPARE(w->txtDir->text(), QStringLiteral("photos/"));
            server->writeFile(QStringLiteral("photos/inside.jpg"), "x");
            w->refreshList();
            w->LV->setCurrentItem(w->LV->topLevelItem(0));
        } else {
            makeCurrent(*w, current);
        }
        if (effect == QLatin1String("deleted"))
            dialogs.answer(MsgAnswer::Yes);
        if (effect == QLatin1String("new file listed"))
            server->writeFile(QStringLiteral("new.jpg"), "x");

        QTest::keyClick(w->LV, Qt::Key(key));

        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        if (effect == QLatin1String("in photos/")) {
            QCOMPARE(w->txtDir->text(), QStringLiteral("photos/"));
        } else if (effect == QLatin1String("photo shown")) {
            QVERIFY(w->pic->isVisible());
            QCOMPARE(w->pic->pixmap().size(), QSize(40, 30));
            // Ctrl+C in the photo view copies the picture.
            QGuiApplication::clipboard()->clear();
            w->pic1->setFocus();
            QTest::keyClick(w->pic1, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(40, 30));
        } else if (effect == QLatin1String("up")) {
            QCOMPARE(w->txtDir->text(), QString());
            QCOMPARE(listed(*w), (QStringList{"photos/", "b.jpg"}));
        } else if (effect == QLatin1String("deleted")) {
            QCOMPARE(dialogs.last().text, QStringLiteral("Are you sure you want to delete b.jpg?"));
            QVERIFY(!QFileInfo::exists(server->path(QStringLiteral("b.jpg"))));
            QCOMPARE(listed(*w), QStringList{"photos/"});
        } else if (effect == QLatin1String("new file listed")) {
            QCOMPARE(listed(*w), (QStringList{"photos/", "b.jpg", "new.jpg"}));
        }
    }

    // Escape closes each dialog and tool window as its Close or Cancel button does.
    void escapeCloses_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("Options") << "mnuOpt"
                                 << "frmOptions";
        QTest::newRow("Manage your profiles") << "mnuManageProf"
                                              << "frmManage";
        QTest::newRow("Quick Connect") << "mnuNC"
                                       << "frmQuickConnect";
        QTest::newRow("Check for photo") << "mnuSearchDatabase"
                                         << "frmPhotoCheck";
        QTest::newRow("report viewer") << "mnuhelp"
                                       << "frmReport";
        QTest::newRow("local image viewer") << "mnuManageLocFiles"
                                            << "frmPicViewer";
        QTest::newRow("About") << "mnuAbout"
                               << "frmAbout";
        QTest::newRow("transfer window") << "mnuEnterFTP"
                                         << "frmTransfer";
    }
    void escapeCloses() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        ScriptedDialogs dialogs;
        ProfileStore::ensureFile();
        Profile profile;
        profile.server = server->address();
        profile.name = QStringLiteral("one");
        ProfileStore::insert(profile);
        DoDbCreate();
        auto w = connected();
        bool seen = false;
        // A modal window returns only when it closes: Escape is pressed from within.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(shownWindow(window));
            seen = true;
            QWidget* shownOne = shownWindow(window);
            // Where a user's Escape lands: the control that has the focus in the active window
            // (in "Manage your profiles", a box bound to the profile's row).
            shownOne->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(shownOne));
            QWidget* target = shownOne->focusWidget() ? shownOne->focusWidget() : shownOne;
            // Where the first Tab lands when the window itself holds the focus.
            for (QWidget* next = target->nextInFocusChain(); target == shownOne && next != shownOne;
                 next = next->nextInFocusChain()) {
                if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus))
                    target = next;
            }
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key_Escape);
        });
        w->findChild<QAction*>(item)->trigger();
        QTRY_VERIFY(seen);
        QTRY_VERIFY(!shownWindow(window));
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
    }

    // Back from the transfer window after an upload, the list shows the new file.
    void listIsReadAgainAfterTheTransferWindow() {
        ScriptedDialogs dialogs;
        Sandbox local;
        const QString dir = local.makeDir(QStringLiteral("up"));
        local.writeFile(QStringLiteral("up/sent.jpg"), "x");
        QDir::setCurrent(dir);
        const auto back = qScopeGuard([] { QDir::setCurrent(QDir::tempPath()); });
        auto w = connected();
        w->mnuEnterFTP->trigger();
        QWidget* transfer = shownWindow(QStringLiteral("frmTransfer"));
        QVERIFY(transfer);
        auto* lvLoc = transfer->findChild<QTreeWidget*>("lvLoc");
        QTRY_VERIFY(!lvLoc->findItems(QStringLiteral("sent.jpg"), Qt::MatchExactly).isEmpty());
        lvLoc->setCurrentItem(lvLoc->findItems(QStringLiteral("sent.jpg"), Qt::MatchExactly).first());
        dialogs.answer(MsgAnswer::Yes);
        QTest::keyClick(lvLoc, Qt::Key_Return);
        QCOMPARE(server->readFile(QStringLiteral("sent.jpg")), QByteArray("x"));
        QVERIFY(!listed(*w).contains(QStringLiteral("sent.jpg"))); // not yet
        // Someone else adds a photo meanwhile, where the transfer window never looked.
        server->writeFile(QStringLiteral("photos/meanwhile.jpg"), "y");
        server->writeFile(QStringLiteral("meanwhile.jpg"), "y");
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), transfer->mapToGlobal(QPointF(2, 2)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(transfer->findChild<QLabel*>("lblBack"), &press); // "Back to Photo View"
        QTRY_VERIFY(!shownWindow(QStringLiteral("frmTransfer")));
        QTRY_VERIFY(listed(*w).contains(QStringLiteral("sent.jpg")));
        QVERIFY(listed(*w).contains(QStringLiteral("meanwhile.jpg")));
    }

    // Back from the transfer window that changed nothing, the list is still read again: the server
    // may have changed meanwhile.
    void listIsReadAgainWhenTheTransferWindowChangedNothing() {
        ScriptedDialogs dialogs;
        auto w = connected();
        w->mnuEnterFTP->trigger();
        QWidget* transfer = shownWindow(QStringLiteral("frmTransfer"));
        QVERIFY(transfer);
        server->writeFile(QStringLiteral("meanwhile.jpg"), "y");
        QTest::keyClick(transfer, Qt::Key_Escape); // as "Back to Photo View"
        QTRY_VERIFY(!shownWindow(QStringLiteral("frmTransfer")));
        QTRY_VERIFY(listed(*w).contains(QStringLiteral("meanwhile.jpg")));
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
    }

    // Saving a default server in Options turns "Default Connect" on; saving none turns it off.
    void defaultConnectAfterOptions() {
        ScriptedDialogs dialogs;
        frmMain w;
        w.show();
        const auto options = [&](const QString& serverText, bool withLogin) {
            QTimer::singleShot(0, this, [&, serverText, withLogin] {
                QTRY_VERIFY(shownWindow(QStringLiteral("frmOptions")));
                auto* o = static_cast<frmOptions*>(shownWindow(QStringLiteral("frmOptions")));
                o->txtDefFTPSer->setText(serverText);
                if (withLogin) {
                    o->txtLogID->setText(server->user());
                    o->txtPass->setPassword(server->password());
                }
                QTest::mouseClick(o->cmdOK, Qt::LeftButton);
            });
            w.mnuOpt->trigger();
            QTRY_VERIFY(!shownWindow(QStringLiteral("frmOptions")));
        };
        w.mnuDefault->trigger();
        QCOMPARE(w.LV->topLevelItemCount(), 0); // nothing saved yet: nothing happens

        options(server->address(), true);
        w.mnuDefault->trigger();
        QCOMPARE(listed(w), (QStringList{"photos/", "b.jpg"}));
        QCOMPARE(w.lblServer->text(), QStringLiteral("Server = ") + server->address());

        w.toolbarButton(QStringLiteral("disc"))->trigger();
        QTRY_COMPARE(w.LV->topLevelItemCount(), 0);
        options(QString(), false);
        QVERIFY(Settings::Keys::ConnectOnDefault.read().isEmpty());
        w.toolbarButton(QStringLiteral("camera"))->trigger();
        QCOMPARE(w.LV->topLevelItemCount(), 0);
        QVERIFY(dialogs.prompts().isEmpty());
    }
};

CORVALA_TEST_MAIN(MainKeysTest)
#include "tst_mainkeys.moc"
