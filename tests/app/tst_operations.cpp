// One operation at a time on the main window's FTP control: what a user may press while a connect
// or a listing waits, and what the window then shows.
#include "FtpServer.h"
#include "ImageFiles.h"
#include "MainListNames.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "SilentServer.h"
#include "WhenReady.h"
#include "app/mainwindow/ConnectionIndicator.h"
#include "app/mainwindow/frmMain.h"
#include "platform/FixedFormats.h"
#include "platform/Operation.h"
#include "platform/QtDialogs.h"
#include "platform/SecretProtection.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "remote/Inet.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <functional>

namespace {

bool connecting(const frmMain& w) {
    // A connect in progress is recognised by the indicator caption, trailing blank included; the
    // other states use other captions.
    return w.lblStat->text() == QStringLiteral("Connecting ... ");
}

void dropFile(frmMain& w, const QString& path) {
    QMimeData data;
    // The file travels as a local URL, the form in which a dropped file is read.
    data.setUrls({QUrl::fromLocalFile(path)});
    // As a file manager's drag arrives: enter, move, drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the list's viewport, where an item view receives drag events. sendEvent delivers
    // each event synchronously, so the stack-held data outlives the handling.
    QCoreApplication::sendEvent(w.LV->viewport(), &enter);
    QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.LV->viewport(), &move);
    QDropEvent drop(QPointF(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.LV->viewport(), &drop);
}

// The bytes a fetch shows in the status bar so far (-1 when it shows none).
qint64 fetchedBytes(const frmMain& w) {
    // Static, so the pattern is compiled once. It takes the first run of digits and commas after a
    // colon and blank: "Fetching big.bmp: 4,096 of 20,000 bytes" gives 4096.
    static const QRegularExpression bytes(QStringLiteral(": ([0-9,]+)"));
    const QRegularExpressionMatch match = bytes.match(w.sbPanelFetch->text());
    // With no match, as on an empty panel, the result is -1, which every "> 0" wait treats as no
    // progress.
    return match.hasMatch() ? match.captured(1).remove(QLatin1Char(',')).toLongLong() : -1;
}

void doubleClick(frmMain& w, const QString& name) {
    const auto found = w.LV->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    // The entry is made current before the signal is emitted, so a handler reading the current
    // item sees the clicked one; emitting the signal directly avoids mouse geometry.
    w.LV->setCurrentItem(found.first());
    Q_EMIT w.LV->itemDoubleClicked(found.first(), 0);
}

// The files in the temporary directory (never the working directory's when none is set).
QStringList temporaryFiles() {
    // A marker entry rather than an empty list, so a missing directory fails any comparison
    // instead of passing as empty.
    if (gTempDir.isEmpty())
        return {QStringLiteral("no temporary directory")};
    // Hidden and system files are listed too, so nothing a fetch leaves behind escapes the check.
    return QDir(gTempDir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void connectWith(frmMain& w, QString host, QString login, QString pass, QString dir = {}) {
    QString no = QStringLiteral("no");
    // Every connect made through this helper passes "no" as the last argument; the directory
    // defaults to empty.
    w.DoHeaderGrab(host, login, pass, dir, no);
}

} // namespace

// The shared server lives for the whole run and holds second.jpg. Slots that expect exactly that
// listing rely on others removing what they add, as namesWithMarkupAreShownAsTheyAre does.
class OperationsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FtpServer> server;

    // A server whose listings crawl: a listing of `files` entries takes many seconds.
    std::unique_ptr<FtpServer> slowServer(int files) {
        // At 512 bytes a second, a listing of hundreds of entries stays in progress long enough
        // for a test to act during it. The files are written empty because only their names
        // matter.
        FtpServer::Options options;
        options.throttleBytesPerSecond = 512;
        auto slow = FtpServer::start(FtpServer::Kind::Pyftpdlib, options);
        // On a failed start the null pointer is returned, for the caller's QVERIFY2 to report with
        // lastError.
        if (slow) {
            for (int i = 0; i < files; ++i)
                slow->writeFile(QStringLiteral("many/photo_number_%1.jpg").arg(i), {});
        }
        return slow;
    }

private Q_SLOTS:
    // Runs once before every slot, so one server and one temporary directory serve the whole run.
    void initTestCase() {
        server = FtpServer::start(FtpServer::Kind::Pyftpdlib);
        QVERIFY2(server, qPrintable(FtpServer::lastError()));
        server->writeFile(QStringLiteral("second.jpg"), "x");
        gTempDir = TempDirectory::settle();
    }

    void init() {
        QFile::remove(Settings::filePath());
        // init deletes the settings file before each slot, so the shared temporary directory is
        // written back for the window to find.
        Settings::Keys::TempDir.write(gTempDir);
    }

    void disconnectDuringALogin() {
        ScriptedDialogs dialogs;
        SilentServer silent;
        QVERIFY(silent.isListening());
        frmMain w;
        w.show();
        // Armed before connectWith, which returns only once the login has ended, so the disconnect
        // has to run from inside that wait as soon as the caption reads Connecting.
        whenReady(
            &w, [&] { return connecting(w); }, [&] { w.toolbarButton(QStringLiteral("disc"))->trigger(); });
        connectWith(w, silent.address(), QStringLiteral("u"), QStringLiteral("p"));
        // The login's frame has returned: nothing waits any more.
        QCOMPARE(w.lblStat->text(), QStringLiteral("Not Connected"));
        // Nothing from the cut-off login reaches the window: the indicator is red again, no server
        // name is shown and no box appeared.
        QCOMPARE(w.shp->fillColor(), QColor(Qt::red));
        QVERIFY(!w.Inet1().StillExecuting());
        QVERIFY(!w.Inet1().operations().busy());
        QVERIFY(w.lblServer->text().isEmpty());
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void exitDuringALoginAndDuringAListing_data() {
        QTest::addColumn<bool>("listing");
        QTest::newRow("during a login") << false;
        QTest::newRow("during a listing") << true;
    }
    void exitDuringALoginAndDuringAListing() {
        QFETCH(bool, listing);
        ScriptedDialogs dialogs;
        SilentServer silent;
        std::unique_ptr<FtpServer> slow;
        if (listing) {
            slow = slowServer(400);
            QVERIFY2(slow, qPrintable(FtpServer::lastError()));
        }
        // Made with new because Exit deletes the window; the QPointer shows when that has
        // happened.
        QPointer<frmMain> w = new frmMain;
        w->show();
        whenReady(
            w,
            [&] {
                // A listing is recognised as Connected while the control still executes, and a
                // login by the Connecting caption.
                return listing
                           ? w->lblStat->text() == QStringLiteral("Connected") && w->Inet1().StillExecuting()
                           : connecting(*w);
            },
            [&] { w->mnuexit->trigger(); });
        // The slow server's many/ directory keeps the listing going, while the silent address
        // keeps the connect at the login.
        if (listing)
            connectWith(*w, slow->address(), slow->user(), slow->password(), QStringLiteral("many/"));
        else
            connectWith(*w, silent.address(), QStringLiteral("u"), QStringLiteral("p"));
        // The closing steps ran once the operation had unwound: the window is gone, its place kept.
        QTRY_VERIFY(w.isNull());
        // Any stored width must come from this window's closing steps, since init removed the
        // settings file.
        QVERIFY(!Settings::Keys::frmmainwidth.read().isEmpty());
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void connectDuringAConnectShowsOnlyTheSecond() {
        ScriptedDialogs dialogs;
        SilentServer silent;
        frmMain w;
        w.show();
        // The outer action runs while the first connect waits. Inside it, the Quick Connect
        // watcher is armed before Connect is pressed, because the modal dialog keeps the trigger
        // from returning until it closes.
        whenReady(
            &w, [&] { return connecting(w); },
            [&] {
                // The user presses Connect and, in Quick Connect, connects to another server.
                whenReady(
                    &w,
                    [] {
                        QWidget* quick = QApplication::activeModalWidget();
                        return quick && quick->objectName() == QStringLiteral("frmQuickConnect");
                    },
                    [&] {
                        QWidget* quick = QApplication::activeModalWidget();
                        // Host, login and password go into the dialog's fields, the password typed
                        // key by key, before its connect button is clicked.
                        quick->findChild<QLineEdit*>(QStringLiteral("txtDefFTPSer"))
                            ->setText(server->address());
                        quick->findChild<QLineEdit*>(QStringLiteral("txtLogID"))->setText(server->user());
                        QTest::keyClicks(quick->findChild<QLineEdit*>(QStringLiteral("txtPass")),
                                         server->password());
                        quick->findChild<QPushButton*>(QStringLiteral("cmdConnect"))->click();
                    });
                w.toolbarButton(QStringLiteral("Connect"))->trigger();
            });
        // The first connect targets the silent address with the directory old/.
        connectWith(w, silent.address(), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("old/"));
        // The first connect's later steps never touched the window.
        QCOMPARE(w.lblServer->text(), QStringLiteral("Server = ") + server->address());
        // The empty directory field shows that old/ from the first connect was never applied.
        QVERIFY(w.txtDir->text().isEmpty());
        QCOMPARE(listedSorted(w), QStringList{"second.jpg"});
        QCOMPARE(w.lblStat->text(), QStringLiteral("Connected"));
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void disconnectWhenIdleThenConnectAgain() {
        ScriptedDialogs dialogs;
        frmMain w;
        w.show();
        connectWith(w, server->address(), server->user(), server->password());
        QCOMPARE(w.lblStat->text(), QStringLiteral("Connected"));
        // A disconnect while idle clears the list as well as the indicator.
        w.toolbarButton(QStringLiteral("disc"))->trigger();
        QCOMPARE(w.lblStat->text(), QStringLiteral("Not Connected"));
        QCOMPARE(w.LV->topLevelItemCount(), 0);
        // The session was closed: the next connect logs in again and shows it.
        connectWith(w, server->address(), server->user(), server->password());
        QCOMPARE(w.lblStat->text(), QStringLiteral("Connected"));
        QCOMPARE(w.shp->fillColor(), QColor(Qt::green));
        QCOMPARE(listedSorted(w), QStringList{"second.jpg"});
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void dropDuringAListingIsRefused() {
        ScriptedDialogs dialogs;
        // 400 entries keep the listing running while the drop arrives.
        auto slow = slowServer(400);
        QVERIFY2(slow, qPrintable(FtpServer::lastError()));
        Sandbox files;
        const QString local = files.writeFile(QStringLiteral("drop.jpg"), "dropped");
        frmMain w;
        w.show();
        // The single Ok answer is for the refusal box the drop brings.
        dialogs.answer(MsgAnswer::Ok);
        whenReady(
            &w,
            [&] { return w.lblStat->text() == QStringLiteral("Connected") && w.Inet1().StillExecuting(); },
            [&] {
                // The inner wait fires once the queued answer has been used, that is once the
                // refusal box has come and gone. The disconnect then ends the listing so that
                // connectWith returns.
                dropFile(w, local);
                // Once the refusal was reported, the user gives up on the slow listing.
                whenReady(
                    &w, [&] { return dialogs.pendingAnswers() == 0; },
                    [&] { w.toolbarButton(QStringLiteral("disc"))->trigger(); });
            });
        connectWith(w, slow->address(), slow->user(), slow->password(), QStringLiteral("many/"));
        // The drop is refused with exactly this one error text, and the file appears in neither
        // server directory.
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{"Error #35764 Still executing last request occurred in frmMain, while "
                             "executing LV_OLEDragDrop."});
        QVERIFY(!QFile::exists(slow->path(QStringLiteral("many/drop.jpg"))));
        QVERIFY(!QFile::exists(slow->path(QStringLiteral("drop.jpg"))));
    }

    // A slow photo fetch shows its bytes and the file's size as they arrive; a double-click on
    // another entry replaces it, with no error and no trace of the first fetch; Esc cancels one.
    void slowFetchShowsItsBytesAndGivesWay() {
        ScriptedDialogs dialogs;
        FtpServer::Options options;
        // At 20000 bytes a second the bitmap of a 400 x 300 picture takes long enough to report
        // progress more than once.
        options.throttleBytesPerSecond = 20000;
        FTP_SERVER_START(slow, FtpServer::Kind::Pyftpdlib, options);
        const QByteArray big = ImageFiles::encoded(ImageFiles::picture(400, 300, Qt::gray), "bmp");
        slow->writeFile(QStringLiteral("big.bmp"), big);
        slow->writeFile(QStringLiteral("small.png"), ImageFiles::encoded(ImageFiles::marked(40, 30), "png"));
        // A fresh temporary directory is stored in the settings for the window to take up on
        // construction. Its files are then removed so that later listings start from nothing.
        gTempDir = TempDirectory::settle();
        Settings::Keys::TempDir.write(gTempDir);
        frmMain w;
        QVERIFY(!gTempDir.isEmpty());
        for (const QString& file : temporaryFiles())
            QFile::remove(QDir(gTempDir).filePath(file));
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        connectWith(w, slow->address(), slow->user(), slow->password());

        QStringList shown;
        qint64 first = -1;
        // The nested waits run inside the big.bmp fetch started below. The first records the first
        // progress text, the second records a later one after more bytes, and then a double-click
        // on small.png takes over.
        whenReady(
            &w, [&] { return fetchedBytes(w) > 0; },
            [&] {
                shown << w.sbPanelFetch->text();
                first = fetchedBytes(w);
                whenReady(
                    &w, [&] { return fetchedBytes(w) > first; },
                    [&] {
                        shown << w.sbPanelFetch->text();
                        doubleClick(w, QStringLiteral("small.png"));
                    });
            });
        // Checks after this call show small.png, fetched from inside this one, already on display.
        doubleClick(w, QStringLiteral("big.bmp"));
        // Exactly the two recorded texts, both about big.bmp and both ending with its full size
        // grouped as FixedFormats::grouped writes it.
        QCOMPARE(shown.size(), 2);
        const QString size = QStringLiteral(" of %1 bytes").arg(FixedFormats::grouped(big.size()));
        for (const QString& text : shown) {
            QVERIFY2(text.startsWith(QStringLiteral("Fetching big.bmp: ")) && text.endsWith(size),
                     qPrintable(text));
        }
        QCOMPARE(w.windowTitle(), QStringLiteral("Corvala - Viewing small.png"));
        QCOMPARE(w.pic->size(), QSize(40, 30));
        // The marked corners show that the displayed pixels come from small.png and not from what
        // remains of the bitmap.
        QCOMPARE(ImageFiles::markedCorners(w.pic->pixmap().toImage()),
                 (QList<QColor>{Qt::red, Qt::green, Qt::blue, Qt::blue}));
        QCOMPARE(temporaryFiles(), QStringList{"temp.jpg"}); // the first fetch left nothing behind
        QVERIFY(w.sbPanelFetch->text().isEmpty());

        // Esc cancels the fetch: nothing is shown, nothing stays behind.
        whenReady(
            &w, [&] { return fetchedBytes(w) > 0; }, [&] { QTest::keyClick(w.LV, Qt::Key_Escape); });
        // Once bytes arrive, Esc on the list cancels this fetch. The earlier 40 x 30 picture
        // stays, and QTRY_COMPARE waits until the temporary directory is empty, temp.jpg included.
        doubleClick(w, QStringLiteral("big.bmp"));
        QVERIFY(w.sbPanelFetch->text().isEmpty());
        QVERIFY(!w.Inet1().StillExecuting());
        QCOMPARE(w.pic->size(), QSize(40, 30));
        QTRY_COMPARE(temporaryFiles(), QStringList());
        QVERIFY(dialogs.prompts().isEmpty());

        // Esc without a fetch does nothing, and the next fetch runs to its end.
        QTest::keyClick(w.LV, Qt::Key_Escape);
        // After the Esc with no fetch running, small.png is fetched to its end and shown again.
        doubleClick(w, QStringLiteral("small.png"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Corvala - Viewing small.png"));
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // Each row holds a state number the FTP control may report, the status panel text it should
    // leave, and the indicator caption and colour; only states 3, 4 and 9 turn the indicator from
    // red.
    void stateTable_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<QColor>("colour");
        const QString red = QStringLiteral("Not Connected");
        QTest::newRow("0 waiting") << 0 << "Waiting for command" << red << QColor(Qt::red);
        QTest::newRow("1 resolving") << 1 << "Resolving host ..." << red << QColor(Qt::red);
        QTest::newRow("2 found") << 2 << "Found Address ..." << red << QColor(Qt::red);
        QTest::newRow("3 connecting") << 3 << "Connecting ..."
                                      << "Connecting ... " << QColor(Qt::yellow);
        QTest::newRow("4 connected") << 4 << "Connected!"
                                     << "Connected" << QColor(Qt::green);
        QTest::newRow("5 sending") << 5 << "Sending Request ..." << red << QColor(Qt::red);
        // State 6 leaves the panel as it was, which the text set beforehand reveals.
        QTest::newRow("6 unchanged") << 6 << "before" << red << QColor(Qt::red);
        QTest::newRow("7 receiving") << 7 << "Receiving Response ..." << red << QColor(Qt::red);
        // State 8 empties the panel.
        QTest::newRow("8 received") << 8 << "" << red << QColor(Qt::red);
        QTest::newRow("9 closing") << 9 << "Page Retreived"
                                   << "Disconnecting ... " << QColor(Qt::magenta);
        QTest::newRow("10 disconnected") << 10 << "Disconnected" << red << QColor(Qt::red);
        QTest::newRow("12 completed") << 12 << "Idle" << red << QColor(Qt::red);
    }
    void stateTable() {
        QFETCH(int, state);
        QFETCH(QString, panel);
        QFETCH(QString, indicator);
        QFETCH(QColor, colour);
        ScriptedDialogs dialogs;
        frmMain w;
        // A known text set first separates an untouched panel from one that was written.
        w.sbPanel1->setText(QStringLiteral("before"));
        // The signal is emitted directly, so no server is needed and each state is tried on its
        // own.
        Q_EMIT w.Inet1().StateChanged(state);
        QCOMPARE(w.sbPanel1->text(), panel);
        QCOMPARE(w.lblStat->text(), indicator);
        QCOMPARE(w.shp->fillColor(), colour);
        QVERIFY(dialogs.prompts().isEmpty());
    }

    void namesWithMarkupAreShownAsTheyAre() {
        ScriptedDialogs dialogs;
        // The name holds markup that a rich-text label would render instead of showing it
        // literally.
        const QString name = QStringLiteral("<b>x<b>.jpg");
        server->writeFile(name, "x");
        frmMain w;
        w.show();
        connectWith(w, server->address(), server->user(), server->password());
        QVERIFY(listedSorted(w).contains(name));
        // Every label in the window must use plain text, whatever it currently shows.
        for (QLabel* label : w.findChildren<QLabel*>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        w.LV->setCurrentItem(w.LV->findItems(name, Qt::MatchExactly).value(0));
        // No is queued so the deletion is declined; the question carries the raw name.
        dialogs.answer(MsgAnswer::No);
        w.toolbarButton(QStringLiteral("del"))->trigger();
        QCOMPARE(dialogs.messageTexts(), QStringList{"Are you sure you want to delete <b>x<b>.jpg?"});
        // Removed on the server directly, so the shared listing is back to second.jpg for later
        // slots.
        QFile::remove(server->path(name));

        // The real boxes show such text as the characters it is.
        QtDialogs real;
        QString shown;
        Qt::TextFormat format = Qt::RichText;
        // The real dialog runs modally, so the watcher is armed first. It records the box's text
        // and format, then closes the box with No.
        whenReady(
            &w, [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
            [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                shown = box->text();
                format = box->textFormat();
                box->button(QMessageBox::No)->click();
            });
        real.message(QStringLiteral("Are you sure you want to delete ") + name + QLatin1Char('?'),
                     QStringLiteral("t"), MsgButtons::YesNo, MsgIcon::Question, nullptr);
        // The real box is set to plain text and holds the name's characters unchanged.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, QStringLiteral("Are you sure you want to delete <b>x<b>.jpg?"));
    }

    void defaultPasswordGoesToTheDefaultServerOnly_data() {
        // "%1" stands for the server's port.
        QTest::addColumn<QString>("defaultServer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("otherHost");
        QTest::newRow("another host gets an empty password") << "photos.example.invalid"
                                                             << "127.0.0.1:%1" << true;
        QTest::newRow("the default server") << "127.0.0.1:%1"
                                            << "127.0.0.1:%1" << false;
        QTest::newRow("the default server's name in other letter case") << "LocalHost:%1"
                                                                        << "localhost:%1" << false;
    }
    void defaultPasswordGoesToTheDefaultServerOnly() {
        QFETCH(QString, defaultServer);
        QFETCH(QString, typed);
        QFETCH(bool, otherHost);
        ScriptedDialogs dialogs;
        // The stored default server carries the test server's port, and the password is stored in
        // protected form.
        Settings::Keys::DefServer.write(defaultServer.arg(server->port()));
        Settings::Keys::DefLogin.write(server->user());
        Settings::Keys::DefPass.write(protectSecret(server->password()));
        frmMain w;
        w.show();
        if (otherHost)
            dialogs.answer(MsgAnswer::Ok);
        // Login and password are left empty, so only the stored defaults could fill them.
        connectWith(w, typed.arg(server->port()), QString(), QString());
        // For another host the default credentials are withheld, the login fails with an "Unable
        // to connect." box, and nothing is listed.
        if (otherHost) {
            // Neither the default login nor its password reached this server.
            QVERIFY(w.Inet1().Password().isEmpty());
            QVERIFY(w.Inet1().UserName().isEmpty());
            QCOMPARE(dialogs.last().title, QStringLiteral("Unable to connect."));
            QCOMPARE(w.LV->topLevelItemCount(), 0);
        } else {
            // The same host, even when named in a different letter case, receives the stored
            // password and lists second.jpg.
            QCOMPARE(w.Inet1().Password(), server->password());
            QCOMPARE(listedSorted(w), QStringList{"second.jpg"});
            QVERIFY(dialogs.prompts().isEmpty());
        }
    }

    void badStoredPortStillLoadsTheWindow_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("port");
        // Text, zero and a value above 65535, the largest TCP port, all fall back to 21; only a
        // valid port is taken.
        QTest::newRow("not a number") << "abc" << 21;
        QTest::newRow("zero") << "0" << 21;
        QTest::newRow("too large") << "70000" << 21;
        QTest::newRow("a port") << "2121" << 2121;
    }
    void badStoredPortStillLoadsTheWindow() {
        QFETCH(QString, stored);
        QFETCH(int, port);
        ScriptedDialogs dialogs;
        Settings::Keys::DefRemPort.write(stored);
        // Cleared so that the constructor has to set gTempDir again, from the TempDir value that
        // init wrote.
        gTempDir.clear();
        frmMain w;
        QVERIFY(w.windowTitle().startsWith(QStringLiteral("Corvala - Version 2.0.5")));
        QCOMPARE(gTempDir, Settings::Keys::TempDir.read());
        QCOMPARE(w.Inet1().RemotePort(), port);
        // A bad stored port shows no box, and loading goes on.
        QVERIFY(dialogs.prompts().isEmpty());
    }
};

CORVALA_TEST_MAIN(OperationsTest)
#include "tst_operations.moc"
