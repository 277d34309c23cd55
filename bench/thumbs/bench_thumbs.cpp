// A directory of camera photos over a slow line: loopback pyftpdlib with a fixed delay before every
// reply and every data connection (50 ms: a home line's round trip). Measures, in one run, curl
// fetching every photo whole over one connection, and the main window's thumbnail grid filling from
// entering the directory until every tile has its picture: cold (an empty disk cache) and warm (the
// directory seen before), with the settings' connections and with more. Prints our time divided by
// curl's, and the commands the server received per photo of the cold fill (each costs a reply).
// Arguments: [photos, 200] [delay ms, 50] [connections, "4,6,8"].
// The photo (6000 x 4000, about 8 MB, with a camera's preview) is made once and kept in
// $TMPDIR/corvala-bench-thumbs; the served files are hard links to it.
#include "BenchSupport.h"
#include "FtpServer.h"
#include "ImageFiles.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/mainwindow/MainThumbnails.h"
#include "app/mainwindow/frmMain.h"
#include "app/thumbnails/ThumbnailFiller.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "platform/Wait.h"
#include "viewer/ThumbnailCache.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <unistd.h>

namespace {
// A camera-size photo whose JPEG is about as large as a camera's: fine noise over a gradient.
QString cameraPhoto() {
    const QString dir = QDir::tempPath() + QStringLiteral("/corvala-bench-thumbs");
    const QString path = dir + QStringLiteral("/camera-6000x4000-8mb.jpg");
    if (QFile::exists(path))
        return path;
    QDir().mkpath(dir);
    std::fprintf(stderr, "making the photo once: %s\n", qPrintable(path));
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.generate() & 31) - 16;
            line[x] = qRgb(qBound(0, x / 24 + n, 255), qBound(0, y / 16 + n, 255), qBound(0, 128 + n, 255));
        }
    }
    const QByteArray preview = ImageFiles::encoded(ImageFiles::picture(160, 120, Qt::red), "jpeg");
    ImageFiles::write(path + QStringLiteral(".part"),
                      ImageFiles::jpegWithPreview(ImageFiles::encoded(image, "jpeg", 90), preview));
    QFile::rename(path + QStringLiteral(".part"), path);
    return path;
}

double curlSeconds(const FtpServer& server, int photos) {
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-K"),
                          QStringLiteral("-")};
    for (int i = 0; i < photos; ++i)
        arguments
            << QStringLiteral("ftp://%1/photos/p%2.jpg").arg(server.address()).arg(i, 4, 10, QLatin1Char('0'))
            << QStringLiteral("-o") << QStringLiteral("/dev/null");
    return Bench::timeTool(QStringLiteral("curl"), arguments, Bench::curlLogin(server));
}

struct Fill {
    double total = 0;       // from entering the directory until every tile has its picture
    double tiles = 0;       // of that, after the listing arrived
    qsizetype commands = 0; // received by the server after the listing
};

// Enters "photos/" from the login directory and waits until every tile is filled.
Fill enterAndFill(frmMain& w, const FtpServer& server) {
    QElapsedTimer clock;
    clock.start();
    w.openEntry(QStringLiteral("photos/"));
    const qint64 listed = clock.elapsed();
    const qsizetype before = server.receivedLines().size();
    ThumbnailFiller* filler = w.thumbnails()->filler();
    Wait::whileTrue([&] { return filler->busy(); });
    const qint64 done = clock.elapsed();
    const qsizetype commands = server.receivedLines().size() - before;
    w.DoChangeDirUP();
    return {done / 1000.0, (done - listed) / 1000.0, commands};
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sandbox sandbox;
    ScriptedDialogs dialogs;
    const int photos = argc > 1 ? std::atoi(argv[1]) : 200;
    const int delay = argc > 2 ? std::atoi(argv[2]) : 50;
    const QStringList counts = QString::fromLatin1(argc > 3 ? argv[3] : "4,6,8").split(QLatin1Char(','));
    gTempDir = TempDirectory::settle();
    Settings::Keys::TempDir.write(gTempDir);

    const QString photo = cameraPhoto();
    FtpServer::Options options;
    options.replyDelayMs = delay;
    options.logLines = true;
    auto server = FtpServer::start(FtpServer::Kind::Pyftpdlib, options);
    if (!server) {
        std::fprintf(stderr, "%s\n", qPrintable(FtpServer::lastError()));
        return 1;
    }
    server->makeDir(QStringLiteral("photos"));
    for (int i = 0; i < photos; ++i) {
        const QString name = server->path(QStringLiteral("photos/p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (::link(QFile::encodeName(photo).constData(), QFile::encodeName(name).constData()) != 0)
            QFile::copy(photo, name);
    }
    std::printf("%d photos of %.1f MB (6000 x 4000, with a preview), %d ms a reply\n", photos,
                QFileInfo(photo).size() / 1048576.0, delay);

    const double curl = curlSeconds(*server, photos);
    std::printf("curl, every photo whole:                 %7.2f s\n", curl);
    for (const QString& count : counts) {
        Settings::Keys::ThumbnailConnections.write(count);
        Settings::Keys::frmMainThumbnails.write(QStringLiteral("Yes"));
        QTemporaryDir cacheDir;
        ThumbnailCache cache(cacheDir.path(), qint64(200) * 1024 * 1024);
        frmMain w;
        w.show();
        w.thumbnails()->filler()->setCache(&cache);
        QString host = server->address(), login = server->user(), pass = server->password(), dir,
                useDefault = QStringLiteral("no");
        w.DoHeaderGrab(host, login, pass, dir, useDefault);
        const Fill cold = enterAndFill(w, *server);
        const Fill warm = enterAndFill(w, *server);
        std::printf("%2d connections, cold:                   %7.2f s (tiles %.2f s)  ratio to curl %.3f\n",
                    count.toInt(), cold.total, cold.tiles, cold.total / curl);
        std::printf("%2d connections, cold: %.1f commands a photo\n", count.toInt(),
                    double(cold.commands) / photos);
        std::printf("%2d connections, warm:                   %7.3f s (tiles %.3f s)  ratio to curl %.4f\n",
                    count.toInt(), warm.total, warm.tiles, warm.total / curl);
    }
    return 0;
}
