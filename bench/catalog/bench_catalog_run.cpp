// The catalogue run over a wide tree (1,000 directories of 20 photos each) on loopback pyftpdlib and
// vsftpd, against the lftp command-line tool's "find" over the same tree in the same run. Ours is
// the whole run: the walk through the FTP control with the rows added to a fresh catalogue in
// batches as it goes ("walk" is the time up to the walk's end, the last batch after it).
// Prints our wall time divided by lftp's. Never part of the test run.
#include "FtpServer.h"
#include "catalog/CatalogReport.h"
#include "catalog/CatalogWalk.h"
#include "catalog/InetCatalogLister.h"
#include "catalog/PhotologStore.h"
#include "catalog/PhotologTable.h"
#include "database/Database.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kDirectories = 1000;
constexpr int kPhotosEach = 20;
constexpr int kRounds = 3;

struct RunTimes {
    double walkMs = -1;
    double totalMs = -1;
    qsizetype found = 0;
};

RunTimes timeOurRun(const FtpServer& server) {
    Inet inet;
    inet.setRemoteHost(server.address());
    inet.setUserName(server.user());
    inet.setPassword(server.password());
    inet.setRequestTimeout(10);
    QTemporaryDir dir;
    RunTimes times;
    QElapsedTimer clock;
    clock.start();
    // As the run does: one operation, the login in its first listing, the found photos added in
    // batches while the walk goes on.
    InetOperation operation(inet);
    operation.list(QString());
    Database catalogue = Database::create(dir.filePath(PhotologTable::File));
    catalogue.execute(PhotologTable::Create);
    catalogue.execute(PhotologTable::CreateIndex);
    InetCatalogLister lister(operation);
    CatalogWalk walk(lister, inet.currentDirectory());
    // The report's lists spooled as the run spools them.
    CatalogRunResult run;
    MissingPhotos photos(
        catalogue, inet.RemoteHost(),
        {.added = [&run](const QString& entry, int) { run.added.append(entry); }, .tooLong = {}});
    walk.setPhotoFound([&](const QString& entry) {
        run.found.append(entry);
        photos.add(entry);
    });
    walk.run();
    times.walkMs = double(clock.nsecsElapsed()) / 1e6;
    photos.finish();
    times.totalMs = double(clock.nsecsElapsed()) / 1e6;
    times.found = run.added.size();
    if (!walk.unlisted().isEmpty())
        std::fprintf(stderr, "%d directories not listed\n", int(walk.unlisted().size()));
    return times;
}

double timeLftpFind(const FtpServer& server, qsizetype* lines) {
    QProcess lftp;
    lftp.setProgram(QStringLiteral("lftp"));
    lftp.setArguments(
        {QStringLiteral("-c"), QStringLiteral("set ftp:ssl-allow no; open -u %1,%2 -p %3 %4; find; exit")
                                   .arg(server.user(), server.password())
                                   .arg(server.port())
                                   .arg(server.host())});
    QElapsedTimer clock;
    clock.start();
    lftp.start();
    lftp.waitForFinished(-1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const QByteArray out = lftp.readAllStandardOutput();
    *lines = out.count('\n');
    if (lftp.exitCode() != 0) {
        std::fprintf(stderr, "lftp: %s\n", lftp.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

void benchServer(FtpServer::Kind kind) {
    const QByteArray name = FtpServer::kindName(kind).toUtf8();
    auto server = FtpServer::start(kind);
    if (!server) {
        std::printf("%s: not run (%s)\n", name.constData(), qPrintable(FtpServer::lastError()));
        return;
    }
    for (int d = 0; d < kDirectories; ++d) {
        const QString lot = server->makeDir(QStringLiteral("lot%1").arg(d, 4, 10, QLatin1Char('0')));
        for (int p = 0; p < kPhotosEach; ++p) {
            QFile file(QDir(lot).filePath(QStringLiteral("item%1_photo%2.jpg").arg(d).arg(p)));
            file.open(QIODevice::WriteOnly);
        }
    }
    // Best of each, alternating: the machine is shared with other work.
    RunTimes best;
    double lftpBest = -1;
    qsizetype lftpLines = 0;
    for (int round = 0; round < kRounds; ++round) {
        const RunTimes ours = timeOurRun(*server);
        if (ours.totalMs > 0 && (best.totalMs < 0 || ours.totalMs < best.totalMs))
            best = ours;
        const double theirs = timeLftpFind(*server, &lftpLines);
        if (theirs > 0 && (lftpBest < 0 || theirs < lftpBest))
            lftpBest = theirs;
    }
    std::printf("%s: catalogue run over %d directories, %d photos (%d found): ours %.0f ms (walk %.0f ms, "
                "database %.0f ms); lftp find %.0f ms (%d lines)\n",
                name.constData(), kDirectories, kDirectories * kPhotosEach, int(best.found), best.totalMs,
                best.walkMs, best.totalMs - best.walkMs, lftpBest, int(lftpLines));
    std::printf("%s: ours / lftp = %.2f (walk alone / lftp = %.2f; goal at most 1.05)\n", name.constData(),
                best.totalMs / lftpBest, best.walkMs / lftpBest);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchServer(FtpServer::Kind::Pyftpdlib);
    benchServer(FtpServer::Kind::Vsftpd);
    return 0;
}
