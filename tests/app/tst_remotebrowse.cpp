/*
 * Drives the main window end to end against real local FTP and SFTP test servers and checks what a
 * user would see. initTestCase starts one shared FTP server and settles the temp directory once.
 * init empties the server root and the settings file before every test, then lays out the same
 * tree: photos/2001/, pages/, b.jpg and notes.txt. Each test connects a window, acts through list
 * double-clicks, toolbar actions, menu triggers and drag events sent straight to the viewport,
 * then compares the listing, labels, viewer widgets, server files and the dialogs answered in
 * order by ScriptedDialogs. Tests that need a login directory, broken-off transfers or a throttled
 * line start a server of their own with options.
 */
#include "FtpServer.h"
#include "ImageFiles.h"
#include "MainListNames.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "SshServer.h"
#include "WhenReady.h"
#include "app/mainwindow/ConnectionIndicator.h"
#include "app/mainwindow/DropQueueButton.h"
#include "app/mainwindow/MainThumbnails.h"
#include "app/mainwindow/SecurityIndicator.h"
#include "app/mainwindow/frmMain.h"
#include "app/thumbnails/ThumbnailGrid.h"
#include "platform/Operation.h"
#include "platform/ScreenSize.h"
#include "platform/SecretProtection.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "platform/Twips.h"
#include "remote/Inet.h"
#include "transfer/TransferQueue.h"
#include "viewer/PhotoReader.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {
// Encodes an image of one flat colour at the given size as JPEG bytes in memory. Tests compare a
// file read back from the server with a second call of the same size, so they expect the bytes for
// one size to repeat.
QByteArray jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x40, 0x80, 0xc0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A 1 x 1 GIF: Qt reads GIF but does not write it.
QByteArray gif() {
    // The bytes are served and dropped as a GIF. gifIsShownThroughTempJpg compares the temp file's
    // size with this array's size, so they must reach the temp file unchanged.
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                          0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                          0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                          0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    // sizeof gives the array's full byte count, since no terminator is stored.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Finds a top-level list row whose text in column 0 is exactly the name. Returns nullptr when none
// matches, so a caller can report the name it missed.
QTreeWidgetItem* entry(const frmMain& w, const QString& name) {
    const auto found = w.LV->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// A user's double-click on a list entry.
void doubleClick(frmMain& w, const QString& name) {
    QTreeWidgetItem* item = entry(w, name);
    // On a missing name this records the failure, naming the entry, and returns from this helper
    // only.
    QVERIFY2(item, qPrintable(name));
    // The row is made current first, as a real double-click would select it before the handler
    // runs.
    w.LV->setCurrentItem(item);
    // Emitting the signal directly means no row geometry or mouse position is involved. The name
    // is in column 0, the same column entry() searched.
    Q_EMIT w.LV->itemDoubleClicked(item, 0);
}

// Builds file URLs from local paths and sends them to a viewport as one drag. sendEvent is
// synchronous, so each widget handler has run by the time this returns.
void dropFiles(QWidget* viewport, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    // As a file manager's drag arrives: enter, move, drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // If enter is not accepted, a real drag would never deliver the move or the drop, so the test
    // stops here.
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    // An accepted drop means the viewport took the files. The upload itself may still be pending
    // when this returns.
    QVERIFY(drop.isAccepted());
}
} // namespace

// Runs as one QtTest case: each private slot is a test, and init runs before every one of them.
// The server member lives from initTestCase to the end of the run, and connected() opens windows
// on it unless a test passes its own server.
class RemoteBrowseTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FtpServer> server;

    // Connects a fresh main window the way Quick Connect does.
    std::unique_ptr<frmMain> connected(const QString& dir = {}, FtpServer* to = nullptr) {
        // With no server given, the shared one is used. Tests that start their own server pass it
        // here.
        if (!to)
            to = server.get();
        auto w = std::make_unique<frmMain>();
        // The window is shown before connecting, because a window that was never shown reports
        // every child as not visible, and later isVisible checks depend on this.
        w->show();
        // An empty dir lists the login directory, as the tests that expect the root listing show.
        // Passing "no" as the last argument keeps it from being taken as a default-server connect.
        QString host = to->address(), login = to->user(), pass = to->password(), initDir = dir,
                useDefault = QStringLiteral("no");
        w->DoHeaderGrab(host, login, pass, initDir, useDefault);
        return w;
    }

private Q_SLOTS:
    // The server starts once for the whole run, and a failed start fails here with the server's
    // own error.
    void initTestCase() {
        server = FtpServer::start(FtpServer::Kind::Pyftpdlib);
        QVERIFY2(server, qPrintable(FtpServer::lastError()));
        // gTempDir is where a fetched file lands as temp.jpg, and several tests look for it there.
        gTempDir = TempDirectory::settle();
    }

    // Each test starts from the same server tree and from no saved settings, so a choice one test
    // saves, such as fit-to-window, cannot leak into the next.
    void init() {
        QDir root(server->root());
        // Directories are removed recursively and plain files one by one. Only this loop empties
        // the root, since init does not recreate the server.
        for (const QString& name : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QFileInfo(root.filePath(name)).isDir() ? QDir(root.filePath(name)).removeRecursively()
                                                   : QFile::remove(root.filePath(name));
        QFile::remove(Settings::filePath());
        // This is written back after the settings file is deleted, so the window keeps downloading
        // into the directory the tests inspect.
        Settings::Keys::TempDir.write(gTempDir);
        // The nested path gives both photos/ and photos/2001/.
        server->makeDir(QStringLiteral("photos/2001"));
        server->makeDir(QStringLiteral("pages"));
        server->writeFile(QStringLiteral("b.jpg"), jpeg(40, 30));
        server->writeFile(QStringLiteral("notes.txt"), "first line\nsecond line\n");
    }

    // The default server is saved in settings before the window exists. The camera action then
    // connects with it, and the password is stored through protectSecret, the form that is saved.
    void defaultConnectListsDirectoriesFirst() {
        ScriptedDialogs dialogs;
        Settings::Keys::ConnectOnDefault.write(QStringLiteral("1"));
        Settings::Keys::DefServer.write(server->host());
        Settings::Keys::DefRemPort.write(QString::number(server->port()));
        Settings::Keys::DefLogin.write(server->user());
        Settings::Keys::DefPass.write(protectSecret(server->password()));
        frmMain w;
        w.toolbarButton(QStringLiteral("camera"))->trigger();
        // Directories come before files in the listing, with a trailing slash marking each
        // directory.
        QCOMPARE(listed(w), (QStringList{"pages/", "photos/", "b.jpg", "notes.txt"}));
        QCOMPARE(w.lblServer->text(), QStringLiteral("Server = ") + server->host());
        QCOMPARE(w.shp->fillColor(), QColor(Qt::green));
        QCOMPARE(w.lblStat->text(), QStringLiteral("Connected"));
        QVERIFY(w.txtDir->text().isEmpty());
        // The default connect leaves the request timeout at 60.
        QCOMPARE(w.Inet1().RequestTimeout(), 60);
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // Here only the server name is saved. ConnectOnDefault is never written, because init deleted
    // the settings file, so neither the Default menu entry nor the camera action connects.
    void defaultConnectDoesNothingWithoutTheSwitch() {
        ScriptedDialogs dialogs;
        Settings::Keys::DefServer.write(server->address());
        frmMain w;
        w.mnuDefault->trigger();
        w.toolbarButton(QStringLiteral("camera"))->trigger();
        QCOMPARE(w.LV->topLevelItemCount(), 0);
        // Nothing was set on the connection: the remote host is still empty and no prompt was
        // shown.
        QVERIFY(w.Inet1().RemoteHost().isEmpty());
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // txtDir holds the path below the login directory, each part ending in a slash. Up drops the
    // last part and relists; at the top, txtDir is empty and the root listing returns.
    void intoADirectoryAndUp() {
        server->writeFile(QStringLiteral("photos/2001/x.jpg"), jpeg(10, 10));
        auto w = connected();
        doubleClick(*w, QStringLiteral("photos/"));
        QCOMPARE(w->txtDir->text(), QStringLiteral("photos/"));
        QCOMPARE(listed(*w), QStringList{"2001/"});
        doubleClick(*w, QStringLiteral("2001/"));
        QCOMPARE(w->txtDir->text(), QStringLiteral("photos/2001/"));
        QCOMPARE(listed(*w), QStringList{"x.jpg"});
        QCOMPARE(w->sbPanel1->text(), QStringLiteral("Idle"));

        w->toolbarButton(QStringLiteral("Up"))->trigger();
        QCOMPARE(w->txtDir->text(), QStringLiteral("photos/"));
        QCOMPARE(listed(*w), QStringList{"2001/"});
        w->toolbarButton(QStringLiteral("Up"))->trigger();
        QVERIFY(w->txtDir->text().isEmpty());
        QCOMPARE(listed(*w), (QStringList{"pages/", "photos/", "b.jpg", "notes.txt"}));
    }

    // A directory name, a photo name and a text name with spaces are each opened, and the text
    // file is then deleted.
    void namesWithSpacesWorkEverywhere() {
        ScriptedDialogs dialogs;
        server->writeFile(QStringLiteral("My Photos/My Photo 1.jpg"), jpeg(12, 9));
        server->writeFile(QStringLiteral("My Photos/Read Me.txt"), "spaced text\n");
        auto w = connected();
        doubleClick(*w, QStringLiteral("My Photos/"));
        QCOMPARE(w->txtDir->text(), QStringLiteral("My Photos/"));
        QStringList names = listed(*w); // files stay in the order the server sent them
        names.sort();
        // Sorted before comparing, since the comment above notes that files keep the server's
        // order.
        QCOMPARE(names, (QStringList{"My Photo 1.jpg", "Read Me.txt"}));
        doubleClick(*w, QStringLiteral("My Photo 1.jpg"));
        QCOMPARE(w->nfo.Width(), 12);
        doubleClick(*w, QStringLiteral("Read Me.txt"));
        QVERIFY(w->rtf->toPlainText().startsWith(QStringLiteral("spaced text")));
        w->LV->setCurrentItem(entry(*w, QStringLiteral("Read Me.txt")));
        // The queued Yes answers the delete confirmation. Its text, checked at the end, is the
        // only message shown.
        dialogs.answer(MsgAnswer::Yes);
        w->toolbarButton(QStringLiteral("del"))->trigger();
        QVERIFY(!QFile::exists(server->path(QStringLiteral("My Photos/Read Me.txt"))));
        QCOMPARE(listed(*w), QStringList{"My Photo 1.jpg"});
        QCOMPARE(dialogs.messageTexts(), QStringList{"Are you sure you want to delete Read Me.txt?"});
    }

    // The login directory is users/u, beneath the server root. initDir photos/ is resolved from
    // there.
    void upBelowALoginDirectoryOutsideTheRoot() {
        FtpServer::Options options;
        options.loginDirectory = QStringLiteral("users/u");
        FTP_SERVER_START(home, FtpServer::Kind::Pyftpdlib, options);
        home->writeFile(QStringLiteral("users/u/photos/2001/x.jpg"), jpeg(5, 5));
        home->writeFile(QStringLiteral("users/u/own.txt"), "mine");
        frmMain w;
        QString host = home->address(), login = home->user(), pass = home->password(),
                initDir = QStringLiteral("photos/"), no = QStringLiteral("no");
        w.DoHeaderGrab(host, login, pass, initDir, no);
        QCOMPARE(listed(w), QStringList{"2001/"});

        // Up from photos/ shows the login directory, not the one above it.
        w.toolbarButton(QStringLiteral("up"))->trigger();
        QVERIFY(w.txtDir->text().isEmpty());
        QCOMPARE(listed(w), (QStringList{"photos/", "own.txt"}));
        // From the top of the path, Up leaves the login directory.
        w.toolbarButton(QStringLiteral("up"))->trigger();
        // After leaving the login directory, txtDir stays empty while the list shows its parent,
        // which holds only u/.
        QVERIFY(w.txtDir->text().isEmpty());
        QCOMPARE(listed(w), QStringList{"u/"});
        doubleClick(w, QStringLiteral("u/"));
        // Double-clicking u/ goes back to the login directory's own listing.
        QCOMPARE(listed(w), (QStringList{"photos/", "own.txt"}));
    }

    // Over SFTP: the host key question once, then the list, a directory, a photo and the padlock.
    void browsesOverSftp() {
        SSH_SERVER_START(ssh);
        ssh->writeFile(QStringLiteral("My Photos/My Photo 1.jpg"), jpeg(12, 9));
        ssh->writeFile(QStringLiteral("notes.txt"), "text\n");
        ScriptedDialogs dialogs;
        // The queued Trust answers the host-key question. The last check, still one prompt, shows
        // that neither the directory change nor Up asked again.
        dialogs.answerIdentity(IdentityAnswer::Trust);
        frmMain w;
        w.show();
        QString host = ssh->address(), login = ssh->user(), pass = ssh->password(), initDir, no = "no";
        w.DoHeaderGrab(host, login, pass, initDir, no);
        QCOMPARE(dialogs.prompts().size(), 1);
        QCOMPARE(dialogs.last().kind, Prompt::Kind::Identity);
        // The prompt must show the server's host key fingerprint so the user can check it.
        QVERIFY(dialogs.last().text.contains(ssh->hostKeyFingerprint()));
        QCOMPARE(w.lblStat->text(), QStringLiteral("Connected"));
        QVERIFY(w.imgLock->encrypted());
        // The padlock's tooltip names the protocol and how the key came to be trusted.
        QCOMPARE(w.imgLock->toolTip(), QStringLiteral("SFTP\nTrusted by you"));
        QCOMPARE(listed(w), (QStringList{"My Photos/", "notes.txt"}));
        doubleClick(w, QStringLiteral("My Photos/"));
        QCOMPARE(w.txtDir->text(), QStringLiteral("My Photos/"));
        QCOMPARE(listed(w), QStringList{"My Photo 1.jpg"});
        doubleClick(w, QStringLiteral("My Photo 1.jpg"));
        QCOMPARE(w.nfo.Width(), 12);
        w.toolbarButton(QStringLiteral("Up"))->trigger();
        QCOMPARE(listed(w), (QStringList{"My Photos/", "notes.txt"}));
        QCOMPARE(dialogs.prompts().size(), 1);
    }

    void longListingIsShownWholeAfterUp() {
        // Each name is 33 characters long, so the 700 names alone come to 23,100 characters of
        // listing.
        for (int i = 0; i < 700; ++i)
            server->writeFile(
                QStringLiteral("photos/many/a_rather_long_photo_name_%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                {});
        auto w = connected(QStringLiteral("photos/many/"));
        QCOMPARE(w->LV->topLevelItemCount(), 700);
        // txtDir is set straight to a subdirectory that does not exist. Up works from this text
        // alone and lists photos/many/ without listing sub/ first.
        w->txtDir->setText(QStringLiteral("photos/many/sub/"));
        w->toolbarButton(QStringLiteral("up"))->trigger();
        QCOMPARE(w->txtDir->text(), QStringLiteral("photos/many/"));
        QCOMPARE(w->LV->topLevelItemCount(), 700);
    }

    // Feeds a listing straight into the list without a server. Lines are split on CRLF, the empty
    // line is skipped (three entries), and the names ending in a slash move ahead of the files.
    void listImagesAndOrder() {
        frmMain w;
        QString listing = QStringLiteral("a/\r\nb.jpg\r\n\r\nc/\r\n");
        w.DoLV(listing);
        QCOMPARE(listed(w), (QStringList{"a/", "c/", "b.jpg"}));
        // Icons are compared by cacheKey, so the rows must carry the very icons stored under these
        // keys in ImageList3. Here the directories carry the "file" key and b.jpg carries "unkn".
        const qint64 folder = w.ImageList3.icon(QStringLiteral("file")).cacheKey();
        const qint64 unknown = w.ImageList3.icon(QStringLiteral("unkn")).cacheKey();
        QCOMPARE(w.LV->topLevelItem(0)->icon(0).cacheKey(), folder);
        QCOMPARE(w.LV->topLevelItem(1)->icon(0).cacheKey(), folder);
        QCOMPARE(w.LV->topLevelItem(2)->icon(0).cacheKey(), unknown);
    }

    // pic1 is the visible photo area and pic is the photo inside it. This test pins the boundary
    // for the scroll bars: a photo one pixel smaller each way disables both, and a photo of
    // exactly the area's size enables them.
    void photoScrollBarsFollowItsSize() {
        auto w = connected();
        const QSize viewport = w->pic1->size();
        server->writeFile(QStringLiteral("small.jpg"), jpeg(viewport.width() - 1, viewport.height() - 1));
        server->writeFile(QStringLiteral("exact.jpg"), jpeg(viewport.width(), viewport.height()));
        server->writeFile(QStringLiteral("huge.jpg"), jpeg(3000, 2500));
        w->toolbarButton(QStringLiteral("up"))->trigger(); // refresh the list

        doubleClick(*w, QStringLiteral("small.jpg"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Corvala - Viewing small.jpg"));
        QVERIFY(w->pic->isVisible() && w->pic1->isVisible() && !w->rtf->isVisible());
        QCOMPARE(w->nfo.Width(), viewport.width() - 1);
        QVERIFY(!w->scrb->isEnabled());
        QVERIFY(!w->scrbV->isEnabled());
        // A fetched photo is saved as temp.jpg in the temp directory, whatever its own name.
        QVERIFY(QFile::exists(gTempDir + QStringLiteral("temp.jpg")));

        doubleClick(*w, QStringLiteral("exact.jpg"));
        QVERIFY(w->scrb->isEnabled());
        QVERIFY(w->scrbV->isEnabled());

        // Beyond the old 16-bit scroll range: 2500 pixels are 37500 twips at 96 DPI.
        doubleClick(*w, QStringLiteral("huge.jpg"));
        QCOMPARE(w->scrbV->maximum(), qRound(Twips::fromPixelsY(2500)));
        w->scrbV->setValue(w->scrbV->maximum());
        // The bars count in twips, and the photo moves by the matching pixels: the vertical
        // maximum brings the photo's top 2500 pixels above the area.
        QCOMPARE(w->pic->y(), -2500);
        // 100 pixels are 1500 twips at 96 DPI, which moves the photo 100 pixels to the left.
        w->scrb->setValue(qRound(Twips::fromPixelsX(100)));
        QCOMPARE(w->pic->x(), -100);
    }

    // A GIF is stored under the same temp.jpg name with its bytes unchanged (same size), and it is
    // still shown. The photo info reports image type 1 for it.
    void gifIsShownThroughTempJpg() {
        server->writeFile(QStringLiteral("anim.GIF"), gif());
        auto w = connected();
        doubleClick(*w, QStringLiteral("anim.GIF"));
        QCOMPARE(w->nfo.ImageType(), 1);
        QCOMPARE(QFile(gTempDir + QStringLiteral("temp.jpg")).size(), qint64(gif().size()));
        QVERIFY(!w->pic->pixmap().isNull());
    }

    // An upper-case .JPG extension is shown, while .svg and a name with a second dot are not.
    void otherKindsAreNotShown() {
        server->writeFile(QStringLiteral("IMG.JPG"), jpeg(20, 20));
        server->writeFile(QStringLiteral("img.svg"), jpeg(20, 20));
        server->writeFile(QStringLiteral("a.b.jpg"), jpeg(20, 20));
        auto w = connected();
        doubleClick(*w, QStringLiteral("IMG.JPG"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Corvala - Viewing IMG.JPG"));
        for (const char* name : {"img.svg", "a.b.jpg"}) {
            doubleClick(*w, QLatin1String(name));
            // Each time, the previous temp.jpg has been removed and nothing new was fetched, so
            // the title still names the last photo shown.
            QVERIFY2(!QFile::exists(gTempDir + QStringLiteral("temp.jpg")), name); // removed, nothing fetched
            QCOMPARE(w->windowTitle(), QStringLiteral("Corvala - Viewing IMG.JPG"));
        }
    }

    // PNG, BMP, WebP and TIFF photos are fetched and shown as JPEG and GIF are, from either server;
    // a file named as a photo that holds none is reported, naming it.
    void everyPhotoFormatIsShown_data() {
        // The same photos are served by both FTP server kinds, so each one's listing and transfer
        // are covered.
        QTest::addColumn<int>("kind");
        QTest::newRow("pyftpdlib") << int(FtpServer::Kind::Pyftpdlib);
        QTest::newRow("vsftpd") << int(FtpServer::Kind::Vsftpd);
    }
    // All six files are encoded from one 120 x 90 image at quality 95. Each must show at that size
    // with the expected corner colours, so scale, orientation and colour all survive decoding.
    void everyPhotoFormatIsShown() {
        QFETCH(int, kind);
        FTP_SERVER_START(here, FtpServer::Kind(kind));
        ScriptedDialogs dialogs;
        const QImage marked = ImageFiles::marked(120, 90);
        const QList<std::pair<QString, const char*>> photos{{"photo.png", "png"},   {"photo.BMP", "bmp"},
                                                            {"photo.webp", "webp"}, {"photo.tif", "tiff"},
                                                            {"photo.tiff", "tiff"}, {"photo.jpeg", "jpeg"}};
        for (const auto& [name, format] : photos)
            here->writeFile(name, ImageFiles::encoded(marked, format, 95));
        // A .png name holding plain text checks the error path.
        here->writeFile(QStringLiteral("x.png"), "this is plain text, not a picture\n");
        auto w = connected({}, here.get());
        for (const auto& [name, format] : photos) {
            doubleClick(*w, name);
            QCOMPARE(w->windowTitle(), QStringLiteral("Corvala - Viewing ") + name);
            QVERIFY(w->pic->isVisible());
            QCOMPARE(w->pic->size(), QSize(120, 90));
            QCOMPARE(ImageFiles::markedCorners(w->pic->pixmap().toImage()),
                     (QList<QColor>{Qt::red, Qt::green, Qt::blue, Qt::blue}));
        }
        dialogs.answer(MsgAnswer::Ok);
        doubleClick(*w, QStringLiteral("x.png"));
        // The invalid picture gives one error box naming the file, answered by the queued Ok.
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral("Error 5 Invalid picture 'x.png' occurred in lst.MouseDown")});
        // After the failure the title still names the last good photo, photo.jpeg.
        QCOMPARE(w->windowTitle(), QStringLiteral("Corvala - Viewing photo.jpeg"));
    }

    // Fit to window shows a large photo whole, scaled to the viewport with its proportions, in any
    // window size; the choice is kept for the next start.
    void fitToWindowShowsThePhotoWhole() {
        ScriptedDialogs dialogs;
        server->writeFile(QStringLiteral("large.jpg"),
                          ImageFiles::encoded(ImageFiles::marked(1600, 1200), "jpeg", 90));
        auto w = connected();
        // With no saved settings, fit-to-window starts off in the window, the menu entry and the
        // checkable toolbar button alike.
        QVERIFY(!w->fitsToWindow() && !w->mnuFitToWindow->isChecked());
        QAction* button = w->toolbarButton(QStringLiteral("fit"));
        QVERIFY(button && button->isCheckable() && !button->isChecked());
        doubleClick(*w, QStringLiteral("large.jpg"));
        QCOMPARE(w->pic->size(), QSize(1600, 1200)); // off at first: the photo at its own size

        // Triggering the menu entry also checks the toolbar button, so both show the same state.
        w->mnuFitToWindow->trigger();
        QVERIFY(w->fitsToWindow() && button->isChecked());
        // The 1000 x 500 window makes height the limit, while the others let width decide.
        for (const QSize window : {QSize(900, 700), QSize(640, 520), QSize(1000, 500)}) {
            w->resize(window);
            const QSize area = w->pic1->size();
            const QSize shown = w->pic->size();
            // The shown size must equal PhotoReader::within for the 1600 x 1200 photo, and must
            // meet the area on at least one side.
            QCOMPARE(shown, PhotoReader::within(QSize(1600, 1200), area));
            QVERIFY2(shown.width() == area.width() || shown.height() == area.height(),
                     qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(area.width())
                                    .arg(area.height())));
            // Keeps the 4:3 proportion within a pixel of rounding. For example, 601 x 450 gives
            // 601 * 1200 - 450 * 1600 = 1200, which is within 1600, while 602 x 450 gives 2400 and
            // fails.
            QVERIFY(std::abs(shown.width() * 1200 - shown.height() * 1600) <= 1600);
            // When fitted, the bars are hidden, disabled and set to a zero range, and the filler
            // button takes their corner.
            QVERIFY(!w->scrb->isVisible() && !w->scrbV->isVisible() && w->cmdFiller->isVisible());
            QVERIFY(!w->scrb->isEnabled() && !w->scrbV->isEnabled());
            QCOMPARE(w->scrb->maximum(), 0);
            QCOMPARE(w->scrbV->maximum(), 0);
            // At once the picture at hand, stretched; once the size rests, the smooth one at that size.
            const QList<QColor> corners{Qt::red, Qt::green, Qt::blue, Qt::blue};
            // grab() renders what is on screen right away: the earlier pixmap stretched, already
            // showing the right corners.
            QCOMPARE(ImageFiles::markedCorners(w->pic->grab().toImage()), corners);
            // The pixmap only reaches the shown size once resizing settles, so this waits.
            QTRY_COMPARE(w->pic->pixmap().size(), shown);
            QCOMPARE(ImageFiles::markedCorners(w->pic->pixmap().toImage()), corners);
        }
        // Grown beyond the picture decoded so far: stretched at once, then decoded afresh at its size
        // once the resizing rests.
        w->resize(1400, 1100);
        // The expected picture is decoded afresh from temp.jpg at the new area's size.
        const QImage fresh = PhotoReader::readWithin(gTempDir + QStringLiteral("temp.jpg"), w->pic1->size());
        QCOMPARE(w->pic->size(), fresh.size());
        const auto shown = [&] { return w->pic->pixmap().toImage().convertToFormat(fresh.format()); };
        // Right after the resize, the stretched old picture differs from the fresh one, and it
        // only becomes equal once the decode is done.
        QVERIFY(shown() != fresh);
        QTRY_VERIFY(shown() == fresh);
        // The choice is saved as soon as it is made, before the window closes.
        QCOMPARE(Settings::Keys::frmMainFitPhoto.read(), QStringLiteral("Yes"));
        // The first window is destroyed before the second opens, so the second can only get
        // fit-to-window from settings.
        w.reset();

        // The next start fits at once; the shortcut turns it off, typing in the list does not.
        auto again = connected();
        QVERIFY(again->fitsToWindow() && again->mnuFitToWindow->isChecked());
        QVERIFY(again->toolbarButton(QStringLiteral("fit"))->isChecked());
        doubleClick(*again, QStringLiteral("large.jpg"));
        QCOMPARE(again->pic->size(), PhotoReader::within(QSize(1600, 1200), again->pic1->size()));
        again->activateWindow();
        // Shortcuts only fire in the active window, so the key presses below wait for it.
        QVERIFY(QTest::qWaitForWindowActive(again.get()));
        again->LV->setFocus();
        // Plain F and 0 typed in the list go to the list, and fit-to-window stays on.
        QTest::keyClick(again->LV, Qt::Key_F);
        QTest::keyClick(again->LV, Qt::Key_0);
        QVERIFY(again->fitsToWindow());
        // Ctrl+0 turns fitting off. The photo returns to 1600 x 1200 with both bars visible and
        // enabled, and "No" is saved.
        QTest::keyClick(again->LV, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(!again->fitsToWindow() && !again->mnuFitToWindow->isChecked());
        QCOMPARE(again->pic->size(), QSize(1600, 1200));
        QVERIFY(again->scrb->isVisible() && again->scrbV->isVisible());
        QVERIFY(again->scrb->isEnabled() && again->scrbV->isEnabled());
        QCOMPARE(Settings::Keys::frmMainFitPhoto.read(), QStringLiteral("No"));
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // A photo larger than the screen: the window grows only as far as the screen's available area
    // and the photo scrolls.
    void autoEnlargeStaysOnTheScreen() {
        // Fakes a 1024 x 700 screen. The scope guard clears it even when a check below fails and
        // returns early, so later tests see the real screen.
        ScreenSize::setOverride(QSize(1024, 700));
        const auto restore = qScopeGuard([] { ScreenSize::setOverride({}); });
        server->writeFile(QStringLiteral("huge.jpg"), jpeg(1500, 1200));
        auto w = connected();
        w->move(300, 200);
        w->resize(600, 450);
        doubleClick(*w, QStringLiteral("huge.jpg"));
        // cmdFiller enlarges the window to fit the 1500 x 1200 photo, which is more than the fake
        // screen holds.
        w->cmdFiller->click();
        const QRect frame = w->frameGeometry();
        QVERIFY2(QRect(0, 0, 1024, 700).contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(frame.x())
                                                                        .arg(frame.y())
                                                                        .arg(frame.width())
                                                                        .arg(frame.height())));
        // The window must stay within the screen yet fill most of it, and the photo scrolls over
        // its full 1200-pixel height.
        QVERIFY(frame.width() > 900 && frame.height() > 600); // as large as the screen allows
        QVERIFY(w->scrb->isEnabled() && w->scrbV->isEnabled());
        QCOMPARE(w->scrbV->maximum(), qRound(Twips::fromPixelsY(1200)));
    }

    // An .htm file opens as source text with a switch button. The switch shows it as a rendered
    // page, and the chosen view is kept for the next HTML file.
    void htmlAsTextThenAsWebPage() {
        server->writeFile(QStringLiteral("pages/one.htm"), "<html><body><p>First page</p></body></html>");
        server->writeFile(QStringLiteral("pages/two.html"), "<html><body><p>Second page</p></body></html>");
        auto w = connected(QStringLiteral("pages/"));
        doubleClick(*w, QStringLiteral("one.htm"));
        QVERIFY(w->rtf->isVisible() && w->cmdChangeView->isVisible() && !w->wb->isVisible());
        QVERIFY(w->rtf->toPlainText().contains(QStringLiteral("<p>First page</p>")));
        QCOMPARE(w->windowTitle(), QStringLiteral("Picture Viewer - Viewing one.htm"));

        w->cmdChangeView->click();
        QVERIFY(w->wb->isVisible() && !w->rtf->isVisible());
        // The button's label names the view it would switch to next.
        QCOMPARE(w->cmdChangeView->text(), QStringLiteral("View HTML"));
        QVERIFY(w->wb->toPlainText().contains(QStringLiteral("First page")));
        // The rendered view holds the text without its tags.
        QVERIFY(!w->wb->toPlainText().contains(QStringLiteral("<p>")));

        doubleClick(*w, QStringLiteral("two.html"));
        // two.html opens straight in the rendered view, because that view was still chosen.
        QVERIFY(w->wb->isVisible());
        QVERIFY(w->wb->toPlainText().contains(QStringLiteral("Second page")));

        w->cmdChangeView->click();
        QVERIFY(w->rtf->isVisible() && !w->wb->isVisible());
        QCOMPARE(w->cmdChangeView->text(), QStringLiteral("View as Webpage"));
        QVERIFY(w->rtf->toPlainText().contains(QStringLiteral("<p>Second page</p>")));

        // A text file shows in the text view without the switch.
        w->toolbarButton(QStringLiteral("up"))->trigger();
        doubleClick(*w, QStringLiteral("notes.txt"));
        // A plain text file uses the text view and hides the switch button.
        QVERIFY(w->rtf->isVisible() && !w->cmdChangeView->isVisible());
        QVERIFY(w->rtf->toPlainText().startsWith(QStringLiteral("first line")));
    }

    // Enlarging sizes the window to the list width plus the photo width plus 100 twips, within one
    // pixel. For example, 500 pixels are 7500 twips at 96 DPI.
    void autoEnlargeFitsThePhoto() {
        auto w = connected();
        w->resize(600, 450);
        server->writeFile(QStringLiteral("wide.jpg"), jpeg(500, 300));
        w->toolbarButton(QStringLiteral("up"))->trigger();
        doubleClick(*w, QStringLiteral("wide.jpg"));
        // The list width is read before enlarging, since the formula is measured against it.
        const double lvWidth = w->lvWidthTwips();
        w->cmdFiller->click();
        QVERIFY(std::abs(w->windowWidthTwips() - (lvWidth + Twips::fromPixelsX(500) + 100)) <=
                Twips::perPixelX());
    }

    // Answers are queued in order, so No is used by the first delete and Yes by the second.
    void deleteAsksFirst() {
        ScriptedDialogs dialogs;
        auto w = connected();
        w->LV->setCurrentItem(entry(*w, QStringLiteral("notes.txt")));
        dialogs.answer(MsgAnswer::No);
        w->toolbarButton(QStringLiteral("del"))->trigger();
        QCOMPARE(dialogs.last().text, QStringLiteral("Are you sure you want to delete notes.txt?"));
        QCOMPARE(dialogs.last().title, QStringLiteral("Please confirm ..."));
        QCOMPARE(dialogs.last().icon, MsgIcon::Question);
        QCOMPARE(dialogs.last().buttons, MsgButtons::YesNo);
        // After No, the file is still on the server.
        QVERIFY(QFile::exists(server->path(QStringLiteral("notes.txt"))));

        dialogs.answer(MsgAnswer::Yes);
        w->toolbarButton(QStringLiteral("del"))->trigger();
        QVERIFY(!QFile::exists(server->path(QStringLiteral("notes.txt"))));
        // After Yes, the file is removed and the list is relisted without it.
        QCOMPARE(listed(*w), (QStringList{"pages/", "photos/", "b.jpg"}));
    }

    // Dropped on the list or on the thumbnail grid alike.
    void droppedFilesAreUploaded_data() {
        QTest::addColumn<bool>("onGrid");
        QTest::newRow("list") << false;
        QTest::newRow("thumbnail grid") << true;
    }

    // Two local files are dropped on photos/. Each upload shows a "PUT local remote" box, answered
    // by a queued Ok.
    void droppedFilesAreUploaded() {
        QFETCH(bool, onGrid);
        ScriptedDialogs dialogs;
        Sandbox local;
        const QString one = local.writeFile(QStringLiteral("My Photo 1.jpg"), jpeg(8, 8));
        const QString two = local.writeFile(QStringLiteral("second.gif"), gif());
        auto w = connected(QStringLiteral("photos/"));
        dialogs.answer(MsgAnswer::Ok);
        dialogs.answer(MsgAnswer::Ok);
        // The grid variant switches to thumbnails first, so the drop goes to the grid's viewport.
        if (onGrid)
            w->mnuThumbnails->trigger();
        dropFiles(onGrid ? w->thumbnails()->grid()->viewport() : w->LV->viewport(), {one, two});
        // The upload starts once the drop has returned.
        QTRY_COMPARE(dialogs.pendingAnswers(), 0);
        QTRY_COMPARE(listed(*w).size(), 3);
        QCOMPARE(dialogs.messageTexts(),
                 (QStringList{QStringLiteral("PUT ") + one + QStringLiteral(" photos/My_Photo_1.jpg"),
                              QStringLiteral("PUT ") + two + QStringLiteral(" photos/second.gif")}));
        QCOMPARE(server->readFile(QStringLiteral("photos/My_Photo_1.jpg")), jpeg(8, 8));
        QCOMPARE(server->readFile(QStringLiteral("photos/second.gif")), gif());
        // After the uploads, the listing shows the directory first, then both new files.
        QCOMPARE(listed(*w), (QStringList{"2001/", "My_Photo_1.jpg", "second.gif"}));
    }

    // A server that breaks off every other transfer with "426": each dropped file broken off is tried
    // again after a pause, from what the server kept of it, and arrives whole; nothing is reported
    // beyond the drop's own boxes.
    void droppedFilesBrokenOffAreTriedAgain() {
        // The server below breaks off every second transfer. Each file has its own size and fill
        // byte, so a mixed-up or cut-short file fails the byte comparison.
        ScriptedDialogs dialogs;
        FtpServer::Options options;
        options.cutEvery = 2;
        FTP_SERVER_START(breaking, FtpServer::Kind::Pyftpdlib, options);
        Sandbox local;
        QStringList paths;
        QList<QByteArray> photos;
        for (int i = 0; i < 3; ++i) {
            photos << QByteArray(150'000 + i, char('a' + i));
            paths << local.writeFile(QStringLiteral("drop%1.jpg").arg(i), photos.last());
        }
        auto w = connected({}, breaking.get());
        for (int i = 0; i < 3; ++i)
            dialogs.answer(MsgAnswer::Ok);
        dropFiles(w->LV->viewport(), paths);
        // The 30 second timeout leaves room for the pauses before the retries.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.pendingAnswers(), 0, 30000);
        QTRY_COMPARE(listed(*w).size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(breaking->readFile(QStringLiteral("drop%1.jpg").arg(i)), photos[i]);
        // At least two transfers must really have been broken off, or the retry path was never
        // used.
        QVERIFY(breaking->transfersBrokenOff() >= 2);
        // unexpected() lists any box that had no queued answer, so an error report from a retry
        // would show up here.
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
    }

    // A drop while another drop's files are sent waits its turn, shown in the status bar; a drop
    // taken out of the queue is never sent.
    void dropDuringADropWaitsItsTurn() {
        ScriptedDialogs dialogs;
        FtpServer::Options options;
        // Throttled to 200,000 bytes per second, with every command logged for the STOR check
        // below.
        options.throttleBytesPerSecond = 200'000;
        options.logLines = true;
        FTP_SERVER_START(slow, FtpServer::Kind::Pyftpdlib, options);
        Sandbox local;
        // Ten seconds on the line: still on its way when the next drops come, whatever the machine's load.
        const QString first = local.writeFile(QStringLiteral("first.jpg"), QByteArray(2'000'000, 'f'));
        const QString second = local.writeFile(QStringLiteral("second.jpg"), jpeg(8, 8));
        const QString third = local.writeFile(QStringLiteral("third.jpg"), jpeg(9, 9));
        auto w = connected({}, slow.get());
        // The queue button starts hidden, since nothing is waiting yet.
        auto* queue = w->findChild<QToolButton*>(QStringLiteral("sbPanelQueue"));
        QVERIFY(queue && queue->isHidden());
        dialogs.answer(MsgAnswer::Ok);
        dialogs.answer(MsgAnswer::Ok);
        QStringList waiting;
        // Dropped while the first drop's file is on its way: both wait, the second first; the user
        // takes the third out.
        whenReady(
            w.get(), [&] { return QFile::exists(slow->path(QStringLiteral("first.jpg"))); },
            [&] {
                // Runs once first.jpg exists on the server, so both later drops arrive while it is
                // still being sent.
                w->uploadDroppedFiles({second});
                w->uploadDroppedFiles({third});
                // Records the button text, or "hidden", then every menu action's text. Triggering
                // entry 1 removes third.jpg from the queue.
                waiting = {queue->isVisible() ? queue->text() : QStringLiteral("hidden")};
                const QList<QAction*> actions = queue->menu()->actions();
                for (QAction* action : actions)
                    waiting << action->text();
                if (actions.size() > 1) // else the comparison below tells what was there
                    actions.at(1)->trigger();
            });
        dropFiles(w->LV->viewport(), {first});
        // Only two PUT boxes may appear: the first drop, then second.jpg, in that order.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.messageTexts().size(), 2, 60000);
        QCOMPARE(waiting,
                 (QStringList{"Waiting: 2 drops", "Remove Upload second.jpg", "Remove Upload third.jpg"}));
        QVERIFY(dialogs.messageTexts().at(0).startsWith(QStringLiteral("PUT ") + first + QLatin1Char(' ')));
        QVERIFY(dialogs.messageTexts().at(1).startsWith(QStringLiteral("PUT ") + second + QLatin1Char(' ')));
        QTRY_VERIFY(listed(*w).contains(QStringLiteral("second.jpg")));
        QVERIFY(queue->isHidden());
        QCOMPARE(slow->readFile(QStringLiteral("second.jpg")), jpeg(8, 8));
        QVERIFY(!QFile::exists(slow->path(QStringLiteral("third.jpg"))));
        QStringList stored;
        // Only the last path segment of each STOR command is kept. third.jpg must never have been
        // stored.
        for (const QString& line : slow->receivedLines()) {
            if (line.startsWith(QStringLiteral("STOR ")))
                stored << line.section(QLatin1Char('/'), -1);
        }
        QCOMPARE(stored, (QStringList{"first.jpg", "second.jpg"}));
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
    }

    // A waiting drop's file names show as they are, a "&" included (no mnemonic).
    void dropQueueShowsNamesAsTheyAre() {
        // The queue and button work here without any window or server.
        TransferQueue queue;
        DropQueueButton button(queue, nullptr);
        // With one drop waiting, the button names it instead of giving a count. Each "&" is
        // doubled so Qt shows it as written rather than as a mnemonic.
        queue.append({true, {QStringLiteral("/home/me/Tom & Jerry.jpg")}, QStringLiteral("/home/me"), {}});
        QCOMPARE(button.text(), QStringLiteral("Waiting: Upload Tom && Jerry.jpg"));
        QCOMPARE(button.menu()->actions().value(0)->text(), QStringLiteral("Remove Upload Tom && Jerry.jpg"));
    }

    // What waits behind a drop ends with it: on Disconnect, on Exit and when the drop fails, nothing
    // of the waiting drop is sent or asked about, and the drop's frame returns.
    void waitingDropEndsWithTheRunningOne_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Disconnect") << "disconnect";
        QTest::newRow("Exit") << "exit";
        QTest::newRow("the server goes away mid-drop") << "error";
    }
    void waitingDropEndsWithTheRunningOne() {
        QFETCH(QString, how);
        ScriptedDialogs dialogs;
        FtpServer::Options options;
        options.throttleBytesPerSecond = 200'000;
        options.logLines = true;
        FTP_SERVER_START(slow, FtpServer::Kind::Pyftpdlib, options);
        Sandbox local;
        // Ten seconds on the line: still on its way whatever the machine's load.
        const QString first = local.writeFile(QStringLiteral("first.jpg"), QByteArray(2'000'000, 'f'));
        const QString second = local.writeFile(QStringLiteral("second.jpg"), jpeg(8, 8));
        // Kept in a QPointer, since Exit destroys the window. Ownership leaves the unique_ptr so
        // that deletion is not done twice, and the guard deletes the window only if it is still
        // alive.
        QPointer<frmMain> w = connected({}, slow.get()).release();
        auto cleanup = qScopeGuard([&] { delete w.data(); });
        auto* queue = w->findChild<QToolButton*>(QStringLiteral("sbPanelQueue"));
        if (how == QLatin1String("error"))
            dialogs.acceptAllMessages(); // the failed transfer's and the failed connect's reports
        bool queued = false;
        whenReady(
            w.data(), [&] { return QFile::exists(slow->path(QStringLiteral("first.jpg"))); },
            [&] {
                w->uploadDroppedFiles({second});
                // Records that the second drop was waiting, with the button shown, before the
                // running drop is ended.
                queued = queue->isVisible();
                if (how == QLatin1String("disconnect")) {
                    w->toolbarButton(QStringLiteral("disc"))->trigger();
                } else if (how == QLatin1String("exit")) {
                    w->mnuexit->trigger();
                } else {
                    // Stops the server mid-transfer.
                    slow.reset();
                }
            });
        dropFiles(w->LV->viewport(), {first});
        // A drop that never waited would make this test pass without proving anything.
        QTRY_VERIFY_WITH_TIMEOUT(queued, 30000);
        if (how == QLatin1String("exit"))
            QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 30000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!w->Inet1().operations().busy() && queue->isHidden(), 30000);
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        const QStringList messages = dialogs.messageTexts();
        for (const QString& message : messages)
            QVERIFY2(!message.contains(QStringLiteral("second.jpg")), qPrintable(message));
        if (how == QLatin1String("error")) {
            // One report that the drop could not go on; a sent second drop would add its own.
            QCOMPARE(messages.filter(QStringLiteral("LV_OLEDragDrop")).size(), 1);
            return;
        }
        QCOMPARE(dialogs.prompts().size(), 0);
        QVERIFY(!QFile::exists(slow->path(QStringLiteral("second.jpg"))));
        QCOMPARE(slow->receivedLines().filter(QStringLiteral("second.jpg")), QStringList());
    }

    // A failed connect keeps its message and says why on a line of its own.
    void failedConnectSaysWhy_data() {
        QTest::addColumn<QString>("fault");
        // cause is the start of the second line of the message box.
        QTest::addColumn<QString>("cause"); // how the last line begins
        QTest::newRow("wrong password") << "password"
                                        << "The server refused the login: 530 ";
        QTest::newRow("unknown host name") << "unknown"
                                           << "The host name was not found: ";
        QTest::newRow("closed port") << "closed"
                                     << "The connection was refused or the server could not be reached: ";
    }

    // Each fault gives one box titled "Unable to connect." with two lines: a fixed text naming the
    // host, then the cause.
    void failedConnectSaysWhy() {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        ScriptedDialogs dialogs;
        dialogs.answer(MsgAnswer::Ok);
        frmMain w;
        QString host = server->address(), login = server->user(), pass = server->password(), dir, no = "no";
        std::unique_ptr<FtpServer> stopped;
        if (fault == QLatin1String("password")) {
            pass = QStringLiteral("wrong");
        } else if (fault == QLatin1String("unknown")) {
            host = QStringLiteral("no-such-host.invalid");
        } else {
            // A server is started and stopped to get a real address whose port is then closed.
            stopped = FtpServer::start(FtpServer::Kind::Pyftpdlib);
            QVERIFY2(stopped, qPrintable(FtpServer::lastError()));
            host = stopped->address();
            stopped.reset(); // its port is closed now
        }
        w.DoHeaderGrab(host, login, pass, dir, no);
        QCOMPARE(dialogs.prompts().size(), 1);
        QCOMPARE(dialogs.last().title, QStringLiteral("Unable to connect."));
        const QStringList lines = dialogs.last().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(),
                 QStringLiteral("Unable to connect to remote server '") + host +
                     QStringLiteral(
                         "', make sure your user name and password are correct. If you are sure they are "
                         "correct the server may be experiencing dificulties at this time. You might want "
                         "to keep trying."));
        QVERIFY2(lines.last().startsWith(cause), qPrintable(lines.last()));
        // The password sent, "wrong", must not appear in the message.
        QVERIFY(!dialogs.last().text.contains(QStringLiteral("wrong")));
        QCOMPARE(dialogs.last().icon, MsgIcon::Information);
        // The server label stays empty after a failed connect.
        QVERIFY(w.lblServer->text().isEmpty());
    }

    void serverErrorIsReportedAndTheWindowStaysUsable() {
        ScriptedDialogs dialogs;
        auto w = connected();
        // notes.txt is removed after it was listed, so fetching it fails.
        QFile::remove(server->path(QStringLiteral("notes.txt"))); // gone since it was listed
        dialogs.answer(MsgAnswer::Ok);                            // the server's reply
        dialogs.answer(MsgAnswer::Ok);                            // the missing fetched file
        doubleClick(*w, QStringLiteral("notes.txt"));
        // Two boxes appear: the server's 550 reply, then the missing local file (error 53).
        QCOMPARE(dialogs.messageTexts().size(), 2);
        QVERIFY2(dialogs.messageTexts().at(0).startsWith(QStringLiteral("Error code 550 with description ")),
                 qPrintable(dialogs.messageTexts().at(0)));
        QCOMPARE(dialogs.messageTexts().at(1),
                 QStringLiteral("Error 53 File not found occurred in lst.MouseDown"));
        QCOMPARE(w->sbPanel1->text(), QStringLiteral("Transmission error."));

        // After the failure, browsing still works.
        doubleClick(*w, QStringLiteral("photos/"));
        QCOMPARE(listed(*w), QStringList{"2001/"});
    }

    void disconnectClearsTheList() {
        auto w = connected();
        QVERIFY(w->LV->topLevelItemCount() > 0);
        // Disconnecting clears the list and shows a red indicator and "Not Connected".
        w->toolbarButton(QStringLiteral("disc"))->trigger();
        QCOMPARE(w->LV->topLevelItemCount(), 0);
        QCOMPARE(w->shp->fillColor(), QColor(Qt::red));
        QCOMPARE(w->lblStat->text(), QStringLiteral("Not Connected"));
        // The host stays set after disconnecting, and the server label keeps its text.
        QCOMPARE(w->Inet1().RemoteHost(), server->address()); // the server stays set
        QVERIFY(!w->lblServer->text().isEmpty());
    }
};

// The generated moc file included after this line supplies the Q_OBJECT code for RemoteBrowseTest,
// which is declared in this source file.
CORVALA_TEST_MAIN(RemoteBrowseTest)
#include "tst_remotebrowse.moc"
