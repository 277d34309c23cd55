// The catalogue run's memory on a server without end: every directory holds 3 sub-directories and
// 2,000 photos with long names (hostileftp.py's "endless-tree"). The run is the real one (the walk
// through the FTP control, the rows added in batches inside one transaction, the report's lists
// spooled) up to the limit of entries given (default 1,000,000). Prints the resident memory every
// five seconds and at the end, with the entries looked at; the goal is memory flat after the first
// minute and under 150 MB at 1,000,000 entries. No reference tool: lftp's "find" never ends on such a
// tree. Never part of the test run.
// With "window" the run is the one the main window starts (progress window, events let run).
//   bench_catalog_memory [entries [endless-tree | endless-tree-plain [window]]]
#include "FtpServer.h"
#include "Sandbox.h"
#include "catalog/CatalogReport.h"
#include "catalog/CatalogRun.h"
#include "catalog/CatalogWalk.h"
#include "catalog/InetCatalogLister.h"
#include "catalog/PhotologStore.h"
#include "catalog/PhotologTable.h"
#include "database/Database.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"

#include <QApplication>
#include <QTimer>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The process's resident set in MB, from /proc; `part` picks the heap's share ("RssAnon") or that of
// mapped files ("RssFile", the catalogue's pages read through its memory map).
double residentMb(const char* part = "VmRSS") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(part) + ':'))
            return line.mid(qstrlen(part) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

// The run as the main window starts it, its memory read while the progress window lets events run.
int windowRun(const FtpServer& server, qint64 entries) {
    Sandbox sandbox;
    Settings::Keys::CatalogMaxEntries.write(QString::number(entries));
    Inet inet;
    inet.setRemoteHost(server.address());
    inet.setUserName(server.user());
    inet.setPassword(server.password());
    QElapsedTimer clock;
    clock.start();
    double peak = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const double rss = residentMb();
        peak = qMax(peak, rss);
        std::printf("%6.1f s  %7.1f MB resident (heap %.1f MB, mapped files %.1f MB)\n",
                    clock.elapsed() / 1000.0, rss, residentMb("RssAnon"), residentMb("RssFile"));
        std::fflush(stdout);
    });
    sample.start(5000);
    DoCurServerCatalog(inet, nullptr);
    std::printf("end: in %.1f s; resident %.1f MB (peak seen %.1f MB; goal under 150 MB)\n",
                clock.elapsed() / 1000.0, residentMb(), peak);
    return 0;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 entries = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1'000'000;
    FtpServer::Options options;
    options.hostileCase = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("endless-tree");
    auto server = FtpServer::start(FtpServer::Kind::Pyftpdlib, options);
    if (!server) {
        std::printf("not run (%s)\n", qPrintable(FtpServer::lastError()));
        return 1;
    }
    if (argc > 3 && QByteArray(argv[3]) == "window")
        return windowRun(*server, entries);
    Inet inet;
    inet.setRemoteHost(server->address());
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    inet.setRequestTimeout(30);
    QTemporaryDir dir;
    InetOperation operation(inet);
    operation.list(QString());
    Database catalogue = Database::create(dir.filePath(PhotologTable::File));
    catalogue.execute(PhotologTable::Create);
    catalogue.execute(PhotologTable::CreateIndex);
    InetCatalogLister lister(operation);
    CatalogWalk walk(lister, inet.currentDirectory(), CatalogWalk::Limits{100'000, entries});
    CatalogRunResult run;
    MissingPhotos photos(
        catalogue, inet.RemoteHost(),
        {.added = [&run](const QString& entry, int) { run.added.append(entry); }, .tooLong = {}});
    QElapsedTimer clock;
    clock.start();
    qint64 lines = 0;
    qint64 nextReport = 5000;
    double peak = 0;
    walk.setLineShown([&](const QString&) {
        ++lines;
        if ((lines & 1023) != 0 || clock.elapsed() < nextReport)
            return;
        nextReport += 5000;
        const double rss = residentMb();
        peak = qMax(peak, rss);
        std::printf("%6.1f s  %9lld entries  %7.1f MB resident (heap %.1f MB, mapped files %.1f MB)\n",
                    clock.elapsed() / 1000.0, lines, rss, residentMb("RssAnon"), residentMb("RssFile"));
        std::fflush(stdout);
    });
    walk.setPhotoFound([&](const QString& entry) {
        run.found.append(entry);
        photos.add(entry);
    });
    walk.run();
    photos.finish();
    const double rss = residentMb();
    peak = qMax(peak, rss);
    std::printf(
        "end: %lld entries, %lld photos found, %lld directories not walked, in %.1f s; resident %.1f MB "
        "(peak seen %.1f MB; goal under 150 MB)\n",
        lines, qint64(run.found.size()), qint64(walk.unlisted().size()), clock.elapsed() / 1000.0, rss, peak);
    std::printf("cut: %s\n", qPrintable(walk.cut()));
    return 0;
}
