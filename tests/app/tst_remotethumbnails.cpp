// The main window's thumbnail grid of the remote directory: filled over connections of its own from
// the cameras' previews (the server's log shows ranged reads), kept in the disk cache, stopped at
// once on leaving the directory, Disconnect and Exit; one selection with the list.
#include "FtpServer.h"
#include "ImageFiles.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "SshServer.h"
#include "TestCertificates.h"
#include "WaitingPipes.h"
#include "app/mainwindow/MainThumbnails.h"
#include "app/mainwindow/frmMain.h"
#include "app/thumbnails/ThumbnailFiller.h"
#include "app/thumbnails/ThumbnailGrid.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "remote/Inet.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(FtpServer::Kind)

namespace {
// A JPEG of `colour` with noise, so that it is as large as a photo of its size (well past the first
// ranged read).
QByteArray noisyJpeg(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(width * 31 + height);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(40)) - 20;
            line[x] = qRgb(qBound(0, colour.red() + n, 255), qBound(0, colour.green() + n, 255),
                           qBound(0, colour.blue() + n, 255));
        }
    }
    return ImageFiles::encoded(image, "jpeg", 95);
}

QByteArray cameraJpeg(QColor photo, QColor preview) {
    return ImageFiles::jpegWithPreview(noisyJpeg(800, 600, photo),
                                       ImageFiles::encoded(ImageFiles::picture(160, 120, preview), "jpeg"));
}

// A 1 x 1 white GIF: Qt reads GIF but does not write it.
QByteArray gif() {
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                          0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                          0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                          0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

bool near(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) < 50 && std::abs(qGreen(a) - b.green()) < 50 &&
           std::abs(qBlue(a) - b.blue()) < 50;
}

QRgb centre(const QImage& image) {
    return image.pixel(image.width() / 2, image.height() / 2);
}

ThumbnailGrid* grid(const frmMain& w) {
    return w.thumbnails()->grid();
}

ThumbnailFiller* filler(const frmMain& w) {
    return w.thumbnails()->filler();
}

QTreeWidgetItem* entry(const frmMain& w, const QString& name) {
    const auto found = w.LV->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QModelIndex tile(const frmMain& w, const QString& name) {
    QTreeWidgetItem* item = entry(w, name);
    return item ? w.LV->model()->index(w.LV->indexOfTopLevelItem(item), 0) : QModelIndex();
}

bool noConnectionBusy(const frmMain& w) {
    const QList<Inet*>& copies = filler(w)->connections();
    return std::none_of(copies.cbegin(), copies.cend(),
                        [](const Inet* copy) { return copy->StillExecuting(); });
}

const QColor kRed(220, 30, 30), kBlue(30, 30, 220), kGreen(30, 200, 30);
} // namespace

class RemoteThumbnailsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<frmMain> connected(const FtpServer& server, const QString& dir) {
        auto w = std::make_unique<frmMain>();
        w->show();
        QString host = server.address(), login = server.user(), pass = server.password(), initDir = dir,
                useDefault = QStringLiteral("no");
        w->DoHeaderGrab(host, login, pass, initDir, useDefault);
        return w;
    }

    QStringList retrieved(const FtpServer& server) {
        return server.receivedLines().filter(QRegularExpression(QStringLiteral("^RETR ")));
    }

private Q_SLOTS:
    void initTestCase() { gTempDir = TempDirectory::settle(); }

    void init() {
        QFile::remove(Settings::filePath());
        Settings::Keys::TempDir.write(gTempDir);
        QDir(qEnvironmentVariable("CORVALA_CACHE_DIR")).removeRecursively();
    }

    // Over SFTP the grid fills on connections of its own that trust what the user trusted for the
    // main control (one question in all). The SFTP server logs the bytes it read of every file it
    // closed: of a camera's photo only its start, of a JPEG without a preview the whole file.
    void fillsOverSftp() {
        SSH_SERVER_START(ssh);
        const QByteArray camera = ImageFiles::jpegWithPreview(
            noisyJpeg(2400, 1600, kBlue), ImageFiles::encoded(ImageFiles::picture(160, 120, kRed), "jpeg"));
        const QByteArray plain = noisyJpeg(400, 300, kGreen);
        for (int i = 0; i < 3; ++i)
            ssh->writeFile(QStringLiteral("photos/camera %1.jpg").arg(i), camera);
        ssh->writeFile("photos/plain.jpg", plain);
        ssh->writeFile("photos/web.png", ImageFiles::encoded(ImageFiles::picture(200, 100, kGreen), "png"));
        Settings::Keys::frmMainThumbnails.write("Yes");
        ScriptedDialogs dialogs;
        dialogs.answerIdentity(IdentityAnswer::Trust);
        frmMain w;
        w.show();
        QString host = ssh->address(), login = ssh->user(), pass = ssh->password(), initDir = "photos/",
                useDefault = "no";
        QSignalSpy finished(filler(w), &ThumbnailFiller::finished);
        w.DoHeaderGrab(host, login, pass, initDir, useDefault);
        QVERIFY(finished.wait(60000));

        for (int i = 0; i < 3; ++i)
            QVERIFY(near(centre(grid(w)->picture(QStringLiteral("camera %1.jpg").arg(i))), kRed));
        QVERIFY(near(centre(grid(w)->picture("plain.jpg")), kGreen));
        QCOMPARE(grid(w)->picture("web.png").size(), QSize(128, 64));
        QCOMPARE(dialogs.prompts().size(), 1);
        QVERIFY(!filler(w)->connections().isEmpty());

        // "close \"/home/.../photos/plain.jpg\" bytes read 1234 written 0", summed per file.
        QHash<QString, qint64> bytesRead;
        static const QRegularExpression closed(QStringLiteral("close \"([^\"]*)\" bytes read (\\d+)"));
        for (auto match = closed.globalMatch(QString::fromUtf8(ssh->sftpLog())); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            bytesRead[QFileInfo(found.captured(1)).fileName()] += found.captured(2).toLongLong();
        }
        for (int i = 0; i < 3; ++i) {
            const qint64 read = bytesRead.value(QStringLiteral("camera %1.jpg").arg(i));
            QVERIFY2(read > 0 && read < camera.size() / 4,
                     qPrintable(QStringLiteral("%1 of %2 bytes").arg(read).arg(camera.size())));
        }
        QVERIFY(bytesRead.value("plain.jpg") >= plain.size());
    }

    // The server's certificate changes while the window is open: the main control's session goes on,
    // and the grid's new connections are refused before any login, with the warning of a changed
    // identity (once, as the main control's) and the reason on the tiles.
    void changedCertificateStopsTheGrid() {
        QTemporaryDir certificates;
        FtpServer::Options options;
        options.tls = FtpServer::Options::Tls::Explicit;
        options.tlsRequired = true;
        options.certificate = TestCertificates::copyInto(TestCertificates::selfSigned(), certificates.path());
        QVERIFY(options.certificate.isValid());
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        server->writeFile("p/1.jpg", noisyJpeg(400, 300, kRed));
        server->writeFile("p/2.jpg", noisyJpeg(400, 300, kBlue));
        Settings::Keys::frmMainThumbnails.write("No");
        ScriptedDialogs dialogs;
        dialogs.answerIdentity(IdentityAnswer::Trust);
        auto w = connected(*server, "p/");
        QTRY_COMPARE(w->LV->topLevelItemCount(), 2);
        const auto loginsBefore = server->logins();

        QVERIFY(TestCertificates::overwrite(options.certificate, TestCertificates::otherSelfSigned()));
        dialogs.answerIdentity(IdentityAnswer::Cancel); // the warning
        QSignalSpy finished(filler(*w), &ThumbnailFiller::finished);
        w->mnuThumbnails->trigger();
        QVERIFY(finished.wait(60000));
        for (const QString& name : {QStringLiteral("1.jpg"), QStringLiteral("2.jpg")}) {
            QVERIFY(grid(*w)->picture(name).isNull());
            QVERIFY2(grid(*w)->text(name).startsWith("Could not connect: The server's identity changed: "),
                     qPrintable(grid(*w)->text(name)));
        }
        QTRY_COMPARE(dialogs.prompts().size(), 2);
        const Prompt& warning = dialogs.prompts().last();
        QVERIFY(warning.identityChanged);
        for (const TestCertificates::Pair& pair :
             {TestCertificates::selfSigned(), TestCertificates::otherSelfSigned()})
            QVERIFY2(warning.text.contains(TestCertificates::opensslFingerprint(pair)),
                     qPrintable(warning.text));
        QCOMPARE(server->logins(), loginsBefore);
        QCOMPARE(dialogs.pendingAnswers(), 0);
    }

    void fillsFromPreviewsAndWholeFiles_data() {
        QTest::addColumn<FtpServer::Kind>("kind");
        QTest::newRow("pyftpdlib") << FtpServer::Kind::Pyftpdlib;
        QTest::newRow("vsftpd") << FtpServer::Kind::Vsftpd;
    }
    // A camera's JPEG shows its preview (red, not the blue photo) from the start of the file only; a
    // JPEG without one, a GIF and a PNG are read whole; photos stand upright; a GIF beyond the limit
    // names its kind; a file gone
    // since the listing says so on its tile, with no message box; folders and other files get none.
    void fillsFromPreviewsAndWholeFiles() {
        QFETCH(FtpServer::Kind, kind);
        FtpServer::Options options;
        options.logLines = kind == FtpServer::Kind::Pyftpdlib;
        FTP_SERVER_START(server, kind, options);
        server->writeFile("photos/camera.jpg", cameraJpeg(kBlue, kRed));
        server->writeFile("photos/plain.jpg", noisyJpeg(800, 600, kGreen));
        server->writeFile("photos/web.gif", gif());
        server->writeFile("photos/web.png",
                          ImageFiles::encoded(ImageFiles::picture(200, 100, kGreen), "png"));
        // Taken with the camera on its side: the preview, and a photo without one, stand upright.
        const QByteArray marked = ImageFiles::encoded(ImageFiles::marked(160, 120), "jpeg", 95);
        server->writeFile("photos/turned.jpg",
                          ImageFiles::jpegWithExif(noisyJpeg(800, 600, kBlue), 6, marked));
        server->writeFile(
            "photos/turned whole.jpg",
            ImageFiles::jpegWithExif(ImageFiles::encoded(ImageFiles::marked(400, 300), "jpeg", 95), 6));
        server->writeFile("photos/gone.jpg", noisyJpeg(100, 100, kGreen));
        server->writeFile("photos/notes.txt", "text");
        server->makeDir("photos/sub");
        QFile huge(server->writeFile("photos/huge.gif", "GIF89a"));
        QVERIFY(huge.resize(33 * 1024 * 1024));

        // One connection: its lines in the server's log follow each other.
        Settings::Keys::ThumbnailConnections.write("1");
        ScriptedDialogs dialogs;
        auto w = connected(*server, "photos/");
        QVERIFY(!w->thumbnails()->gridShown());
        QVERIFY(!filler(*w)->busy()); // nothing is fetched for the list
        QVERIFY(QFile::remove(server->path("photos/gone.jpg")));
        w->mnuThumbnails->trigger();
        QVERIFY(grid(*w)->isVisible());
        QVERIFY(!w->LV->isVisible());
        QSignalSpy finished(filler(*w), &ThumbnailFiller::finished);
        QVERIFY(finished.wait(60000));

        const QImage camera = grid(*w)->picture("camera.jpg");
        QCOMPARE(camera.size(), QSize(128, 96));
        QVERIFY(near(centre(camera), kRed));
        QVERIFY(near(centre(grid(*w)->picture("plain.jpg")), kGreen));
        QCOMPARE(grid(*w)->picture("web.gif").size(), QSize(1, 1)); // never enlarged
        QVERIFY(near(centre(grid(*w)->picture("web.gif")), Qt::white));
        QCOMPARE(grid(*w)->picture("web.png").size(), QSize(128, 64));
        QVERIFY(near(centre(grid(*w)->picture("web.png")), kGreen));
        const QList<QColor> upright{Qt::blue, Qt::red, Qt::blue, Qt::green}; // stored top left: top right
        for (const char* turned : {"turned.jpg", "turned whole.jpg"}) {
            QCOMPARE(grid(*w)->picture(turned).size(), QSize(96, 128));
            QCOMPARE(ImageFiles::markedCorners(grid(*w)->picture(turned)), upright);
        }
        QVERIFY(grid(*w)->text("huge.gif").contains("GIF"));
        QVERIFY(!grid(*w)->failed("huge.gif"));
        QVERIFY(grid(*w)->failed("gone.jpg"));
        QVERIFY(grid(*w)->text("gone.jpg").startsWith("Could not be read"));
        for (const char* none : {"sub/", "notes.txt"})
            QVERIFY(grid(*w)->picture(none).isNull() && grid(*w)->text(none).isEmpty());
        // The main control stayed free: it is idle, and it listed only.
        QVERIFY(!w->Inet1().StillExecuting());
        QVERIFY(dialogs.prompts().isEmpty());

        if (kind == FtpServer::Kind::Pyftpdlib) {
            const QStringList lines = server->receivedLines();
            // The camera's photo: its start only (the data connection closed early stops the
            // server, no ABOR); never the whole file.
            QCOMPARE(lines.count("RETR /photos/camera.jpg"), 1);
            QVERIFY(!lines.contains("ABOR"));
            QVERIFY(!lines.contains("RETR /photos/huge.gif"));
        }
    }

    // A directory of many photos: the pictures held in memory stay within the grid's bound, which the
    // tiles' pictures together exceed; the tiles in view keep theirs, and a tile whose picture was
    // dropped gets it again from the disk cache when it comes into view, without a transfer.
    void memoryStaysBoundedInALargeDirectory() {
        FtpServer::Options options;
        options.logLines = true;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        const QByteArray png = ImageFiles::encoded(ImageFiles::picture(256, 256, kGreen), "png");
        const int count = 1500;
        for (int i = 0; i < count; ++i)
            server->writeFile(QStringLiteral("many/%1.png").arg(i, 4, 10, QLatin1Char('0')), png);
        Settings::Keys::frmMainThumbnails.write("Yes");
        auto w = connected(*server, "many/");
        QTRY_VERIFY_WITH_TIMEOUT(!filler(*w)->busy(), 300000);
        QCOMPARE(retrieved(*server).size(), count);
        const QStringList inView = grid(*w)->visibleNames();
        QVERIFY(!inView.isEmpty());
        QTRY_VERIFY(std::all_of(inView.cbegin(), inView.cend(),
                                [&](const QString& name) { return !grid(*w)->picture(name).isNull(); }));
        const qint64 onePicture = grid(*w)->picture(inView.first()).sizeInBytes();
        QVERIFY(onePicture * count > ThumbnailGrid::HeldBytes); // enough photos to show the bound
        QVERIFY(grid(*w)->heldBytes() <= ThumbnailGrid::HeldBytes);
        QVERIFY(grid(*w)->heldBytes() >= ThumbnailGrid::HeldBytes - onePicture);

        QString dropped;
        for (int row = 0; row < count && dropped.isEmpty(); ++row) {
            const QString name = w->LV->topLevelItem(row)->text(0);
            if (grid(*w)->picture(name).isNull())
                dropped = name;
        }
        QVERIFY(!dropped.isEmpty());
        grid(*w)->scrollTo(tile(*w, dropped));
        QVERIFY(grid(*w)->visibleNames().contains(dropped));
        QTRY_VERIFY(!grid(*w)->picture(dropped).isNull());
        QVERIFY(near(centre(grid(*w)->picture(dropped)), kGreen));
        QVERIFY(grid(*w)->heldBytes() <= ThumbnailGrid::HeldBytes);
        QCOMPARE(retrieved(*server).size(), count);
    }

    // A directory seen before fills from the disk cache without a transfer; a changed photo is
    // fetched again, and only that one.
    void secondVisitComesFromTheCache() {
        FtpServer::Options options;
        options.logLines = true;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        for (int i = 0; i < 4; ++i)
            server->writeFile(QStringLiteral("p/%1.jpg").arg(i), cameraJpeg(kBlue, kRed));
        Settings::Keys::frmMainThumbnails.write("Yes");
        auto w = connected(*server, "p/");
        QVERIFY(w->thumbnails()->gridShown()); // remembered
        QTRY_VERIFY(!filler(*w)->busy());
        QCOMPARE(retrieved(*server).size(), 4);

        // Another window, as in a later run: the same tiles, nothing transferred.
        w.reset();
        w = connected(*server, "p/");
        QTRY_VERIFY(!filler(*w)->busy());
        for (int i = 0; i < 4; ++i)
            QVERIFY(near(centre(grid(*w)->picture(QStringLiteral("%1.jpg").arg(i))), kRed));
        QCOMPARE(retrieved(*server).size(), 4);

        // Changed: another preview, and a later time of change.
        QFile changed(server->writeFile("p/2.jpg", cameraJpeg(kBlue, kGreen)));
        QVERIFY(changed.open(QIODevice::ReadWrite));
        QVERIFY(changed.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                    QFileDevice::FileModificationTime));
        changed.close();
        w->refreshList();
        QTRY_VERIFY(!filler(*w)->busy());
        QVERIFY(near(centre(grid(*w)->picture("2.jpg")), kGreen));
        QCOMPARE(retrieved(*server).size(), 5);
        QCOMPARE(retrieved(*server).last(), QStringLiteral("RETR /p/2.jpg"));
    }

    // Two entries of the disk cache replaced by named pipes: their lookups miss instead of waiting
    // for a writer (the photos are fetched again), and File, Exit closes the window.
    void pipesInTheCacheStopNeitherTheFillNorExit() {
        FtpServer::Options options;
        options.logLines = true;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        for (int i = 0; i < 4; ++i)
            server->writeFile(QStringLiteral("p/%1.jpg").arg(i), cameraJpeg(kBlue, kRed));
        Settings::Keys::frmMainThumbnails.write("Yes");
        auto w = connected(*server, "p/");
        QTRY_VERIFY(!filler(*w)->busy());
        w.reset();
        const QDir cache(qEnvironmentVariable("CORVALA_CACHE_DIR") + "/thumbnails");
        const QStringList stored = cache.entryList({"*.thumb"}, QDir::Files);
        QCOMPARE(stored.size(), 4);
        WaitingPipes pipes({cache.filePath(stored[1]), cache.filePath(stored[2])});
        QVERIFY(pipes.made());

        QPointer<frmMain> window = connected(*server, "p/").release();
        QTRY_VERIFY_WITH_TIMEOUT(!filler(*window)->busy(), 30000);
        for (int i = 0; i < 4; ++i)
            QVERIFY(near(centre(grid(*window)->picture(QStringLiteral("%1.jpg").arg(i))), kRed));
        QCOMPARE(retrieved(*server).size(), 6);
        window->mnuexit->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
        QVERIFY(!pipes.waited());
    }

    // Leaving mid-fill for a directory whose photos bear the same names: the old fill stops at once,
    // and not one of its tiles reaches the new directory's grid.
    void leavingMidFillDrawsNothingIntoTheNext() {
        FtpServer::Options options;
        options.replyDelayMs = 60;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        for (int i = 0; i < 12; ++i) {
            server->writeFile(QStringLiteral("a/%1.jpg").arg(i), cameraJpeg(kBlue, kRed));
            server->writeFile(QStringLiteral("a/b/%1.jpg").arg(i), cameraJpeg(kBlue, kGreen));
        }
        Settings::Keys::frmMainThumbnails.write("Yes");
        auto w = connected(*server, "a/");
        QSignalSpy tiles(filler(*w), &ThumbnailFiller::tileReady);
        QVERIFY(tiles.wait(30000));
        QVERIFY(filler(*w)->busy());
        QSignalSpy afterLeaving(filler(*w), &ThumbnailFiller::tileReady);
        w->openEntry("b/");
        QVERIFY(entry(*w, "0.jpg") && !entry(*w, "b/"));
        QTRY_VERIFY_WITH_TIMEOUT(!filler(*w)->busy(), 60000);
        QStringList names;
        for (const QList<QVariant>& tile : std::as_const(afterLeaving))
            names << tile.at(0).toString();
        QVERIFY2(afterLeaving.size() == 12, qPrintable(names.join(' ')));
        for (const QList<QVariant>& tile : std::as_const(afterLeaving))
            QVERIFY(near(centre(tile.at(1).value<QImage>()), kGreen));
    }

    // Disconnect stops the fill and its connections at once and clears the tiles; Exit mid-fill
    // closes the window without waiting for it.
    void disconnectAndExitMidFill() {
        FtpServer::Options options;
        options.replyDelayMs = 60;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        for (int i = 0; i < 12; ++i)
            server->writeFile(QStringLiteral("a/%1.jpg").arg(i), cameraJpeg(kBlue, kRed));
        Settings::Keys::frmMainThumbnails.write("Yes");
        ScriptedDialogs dialogs;
        auto w = connected(*server, "a/");
        QSignalSpy tiles(filler(*w), &ThumbnailFiller::tileReady);
        QVERIFY(tiles.wait(30000));
        w->toolbarButton("disc")->trigger();
        QVERIFY(!filler(*w)->busy());
        QVERIFY(noConnectionBusy(*w));
        QCOMPARE(w->LV->topLevelItemCount(), 0);
        const qsizetype delivered = tiles.size();
        QVERIFY(!tiles.wait(500)); // nothing more arrives
        QCOMPARE(tiles.size(), delivered);
        w.reset(); // Exit closes every window

        QPointer<frmMain> window = connected(*server, "a/").release();
        QSignalSpy more(filler(*window), &ThumbnailFiller::tileReady);
        QVERIFY(more.wait(30000));
        QVERIFY(filler(*window)->busy());
        window->mnuexit->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // One selection in both views; a double-click on a tile does what it does in the list; the
    // toggle's menu item, button and shortcut agree, and the choice is remembered.
    void oneSelectionAndTheListsDoubleClick() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->writeFile("p/a.jpg", cameraJpeg(kBlue, kRed));
        server->writeFile("p/b.jpg", cameraJpeg(kBlue, kGreen));
        server->writeFile("p/sub/c.jpg", cameraJpeg(kBlue, kGreen));
        auto w = connected(*server, "p/");
        w->LV->setCurrentItem(entry(*w, "b.jpg"));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w->LV, Qt::Key_T, Qt::ControlModifier);
        QVERIFY(w->thumbnails()->gridShown());
        QVERIFY(w->toolbarButton("thumbs")->isChecked() && w->mnuThumbnails->isChecked());
        QCOMPARE(Settings::Keys::frmMainThumbnails.read(), QStringLiteral("Yes"));
        QVERIFY(grid(*w)->selectionModel()->isSelected(tile(*w, "b.jpg")));

        grid(*w)->selectionModel()->select(tile(*w, "a.jpg"), QItemSelectionModel::ClearAndSelect);
        w->toolbarButton("thumbs")->trigger();
        QVERIFY(!w->thumbnails()->gridShown() && !w->mnuThumbnails->isChecked());
        QCOMPARE(Settings::Keys::frmMainThumbnails.read(), QStringLiteral("No"));
        QCOMPARE(w->LV->selectedItems(), QList<QTreeWidgetItem*>{entry(*w, "a.jpg")});
        w->mnuThumbnails->trigger();
        QVERIFY(w->thumbnails()->gridShown());

        Q_EMIT grid(*w)->doubleClicked(tile(*w, "a.jpg"));
        QTRY_VERIFY(w->pic->isVisible());
        Q_EMIT grid(*w)->doubleClicked(tile(*w, "sub/"));
        QTRY_VERIFY(entry(*w, "c.jpg"));
        QTRY_VERIFY(!grid(*w)->picture("c.jpg").isNull());
        QVERIFY(near(centre(grid(*w)->picture("c.jpg")), kGreen));
    }

    // Many photos on few connections: each connection logs in once, on the control it keeps for all
    // its reads, and every photo is read once.
    void aConnectionLogsInOnceForManyPhotos() {
        FtpServer::Options options;
        options.logLines = true;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        const QByteArray photo = cameraJpeg(kBlue, kRed);
        const int count = 24;
        for (int i = 0; i < count; ++i)
            server->writeFile(QStringLiteral("p/%1.jpg").arg(i, 2, 10, QLatin1Char('0')), photo);
        Settings::Keys::ThumbnailConnections.write("2");
        Settings::Keys::frmMainThumbnails.write("Yes");
        auto w = connected(*server, "p/");
        QTRY_VERIFY_WITH_TIMEOUT(filler(*w) && !filler(*w)->busy() && entry(*w, "23.jpg"), 60000);
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY2(near(centre(grid(*w)->picture(name)), kRed), qPrintable(name));
        }
        const QStringList lines = server->receivedLines();
        QCOMPARE(retrieved(*server).size(), count);
        QTRY_COMPARE(server->receivedLines().count("USER " + server->user()), 1 + 2);
        QVERIFY(!lines.contains("ABOR"));
    }

    // With the grid shown, leaving a directory logs the connections in while the main control lists
    // the next one, photos or not; the next fill reads on them, with no login more.
    void connectionsLogInWhileTheNextDirectoryIsListed() {
        FtpServer::Options options;
        options.logLines = true;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        server->writeFile("a/notes.txt", "text");
        for (int i = 0; i < 6; ++i)
            server->writeFile(QStringLiteral("a/p/%1.jpg").arg(i), cameraJpeg(kBlue, kRed));
        Settings::Keys::ThumbnailConnections.write("2");
        Settings::Keys::frmMainThumbnails.write("Yes");
        auto w = connected(*server, QString());
        QVERIFY(filler(*w)->connections().isEmpty()); // no photo at the root
        w->openEntry("a/");
        QVERIFY(entry(*w, "notes.txt"));
        QCOMPARE(filler(*w)->connections().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(filler(*w)->connections().cbegin(),
                                             filler(*w)->connections().cend(),
                                             [](const Inet* copy) { return copy->LoggedIn(); }),
                                 30000);
        QTRY_COMPARE(server->receivedLines().count("USER " + server->user()), 1 + 2);
        w->openEntry("p/");
        QTRY_VERIFY_WITH_TIMEOUT(!filler(*w)->busy() && entry(*w, "5.jpg"), 30000);
        for (int i = 0; i < 6; ++i)
            QVERIFY(near(centre(grid(*w)->picture(QStringLiteral("%1.jpg").arg(i))), kRed));
        QTRY_COMPARE(server->receivedLines().count("USER " + server->user()), 1 + 2);
    }

    // Disconnect while those connections log in ahead stops their logins at once.
    void disconnectWhileTheConnectionsLogInAhead() {
        FtpServer::Options options;
        options.replyDelayMs = 500; // the connections' six replies outlast the listing's three
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        server->writeFile("a/notes.txt", "text");
        Settings::Keys::ThumbnailConnections.write("2");
        Settings::Keys::frmMainThumbnails.write("Yes");
        ScriptedDialogs dialogs;
        auto w = connected(*server, QString());
        w->openEntry("a/");
        QVERIFY(entry(*w, "notes.txt"));
        QCOMPARE(filler(*w)->connections().size(), 2);
        w->toolbarButton("disc")->trigger();
        QVERIFY(noConnectionBusy(*w));
        for (const Inet* copy : filler(*w)->connections())
            QVERIFY(!copy->LoggedIn());
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // A server that takes fewer sessions than the connections asked for refuses the others' logins
    // ("421"): they drop out, and those it took read every photo, with no tile failed. The refused
    // ones stay out for the next directory of the same server: no login is tried on them again.
    void connectionsTheServerRefusesDropOut() {
        FtpServer::Options options;
        options.maxSessions = 3;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        const QByteArray photo = cameraJpeg(kBlue, kRed);
        for (int i = 0; i < 12; ++i) {
            server->writeFile(QStringLiteral("p/%1.jpg").arg(i, 2, 10, QLatin1Char('0')), photo);
            server->writeFile(QStringLiteral("p/q/%1.jpg").arg(i, 2, 10, QLatin1Char('0')), photo);
        }
        Settings::Keys::ThumbnailConnections.write("6");
        Settings::Keys::frmMainThumbnails.write("Yes");
        auto w = connected(*server, "p/");
        const auto allRed = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(filler(*w) && !filler(*w)->busy() && entry(*w, "11.jpg"), 60000);
            for (int i = 0; i < 12; ++i) {
                const QString name = QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
                QVERIFY2(near(centre(grid(*w)->picture(name)), kRed), qPrintable(name));
            }
        };
        allRed();
        if (QTest::currentTestFailed())
            return;
        QList<std::shared_ptr<QSignalSpy>> refused;
        for (Inet* copy : filler(*w)->connections()) {
            if (!copy->LoggedIn())
                refused.append(std::make_shared<QSignalSpy>(copy, &Inet::StateChanged));
        }
        QVERIFY(refused.size() >= 4);
        w->openEntry("q/");
        allRed();
        if (QTest::currentTestFailed())
            return;
        for (const std::shared_ptr<QSignalSpy>& spy : std::as_const(refused))
            QCOMPARE(spy->count(), 0);
    }
};

CORVALA_TEST_MAIN(RemoteThumbnailsTest)
#include "tst_remotethumbnails.moc"
