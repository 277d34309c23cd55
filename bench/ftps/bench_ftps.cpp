// FTP over TLS on loopback against vsftpd (TLS required on control and data connections): GET and PUT
// of one large file and of many small files, through the FTP control and through the curl
// command-line tool on the same server and files in the same run; prints each time and the ratio.
//
//     bench_ftps [size in MB, default 1024] [small files, default 1000]
//
// The certificate is signed by the fixture's test authority, which both sides are told to trust.
// Needs root (vsftpd logs in a local account). Files live in temporary directories.
#include "BenchSupport.h"
#include "FtpServer.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

constexpr qint64 kSmallSize = 10 * 1024;

// Seconds one run of the curl tool takes over the lines of its configuration, TLS required and the
// test authority trusted.
double timeCurl(const FtpServer& server, const QString& authority, const QStringList& lines) {
    QByteArray config = Bench::curlLogin(server);
    for (const QString& line : lines)
        config += line.toUtf8() + '\n';
    return Bench::timeTool(QStringLiteral("curl"),
                           {QStringLiteral("-sS"), QStringLiteral("--ssl-reqd"), QStringLiteral("--cacert"),
                            authority, QStringLiteral("-K"), QStringLiteral("-")},
                           config);
}

void report(const QString& what, double ours, double theirs) {
    if (ours <= 0 || theirs <= 0) {
        std::printf("%s: failed\n", qPrintable(what));
        return;
    }
    std::printf("%s: Inet %.2f s, curl %.2f s, Inet / curl = %.2f\n", qPrintable(what), ours, theirs,
                ours / theirs);
}

// Each side twice, alternating, best run kept: the machine is shared with other work.
void compare(const QString& what, const std::function<double()>& ours, const std::function<double()>& theirs,
             const std::function<void()>& between) {
    double best[2] = {-1, -1};
    for (int round = 0; round < 2; ++round) {
        const std::function<double()>* sides[2] = {&ours, &theirs};
        for (int side = 0; side < 2; ++side) {
            Bench::keepBest(best[side], (*sides[side])());
            between();
        }
    }
    report(what, best[0], best[1]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 sizeMb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int smallFiles = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    if (sizeMb <= 0 || smallFiles <= 0) {
        std::fprintf(stderr, "usage: bench_ftps [size in MB] [small files]\n");
        return 2;
    }
    const QString authority = TestCertificates::authority();
    if (authority.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(TestCertificates::lastError()));
        return 1;
    }
    qputenv("SSL_CERT_FILE", QFile::encodeName(authority));
    FtpServer::Options options;
    options.tls = FtpServer::Options::Tls::Explicit;
    options.tlsRequired = true;
    options.certificate = TestCertificates::signedByAuthority();
    auto server = FtpServer::start(FtpServer::Kind::Vsftpd, options);
    if (!server) {
        std::fprintf(stderr, "%s\n", qPrintable(FtpServer::lastError()));
        return 1;
    }
    const qint64 size = sizeMb * 1024 * 1024;
    QTemporaryDir local;
    if (!Bench::writeFile(server->path(QStringLiteral("big.bin")), size)) {
        std::fprintf(stderr, "cannot write the large file\n");
        return 1;
    }
    server->makeDir(QStringLiteral("small"));
    const QString smallSource = local.filePath(QStringLiteral("source"));
    QDir().mkpath(smallSource);
    QStringList names;
    for (int i = 0; i < smallFiles; ++i) {
        names << QStringLiteral("f%1.bin").arg(i, 4, 10, QLatin1Char('0'));
        if (!Bench::writeFile(server->path(QStringLiteral("small/") + names.last()), kSmallSize) ||
            !Bench::writeFile(smallSource + QLatin1Char('/') + names.last(), kSmallSize)) {
            std::fprintf(stderr, "cannot write the small files\n");
            return 1;
        }
    }
    const QString url = QStringLiteral("ftp://%1/").arg(server->address());

    Inet inet;
    inet.setRemoteHost(QStringLiteral("ftpes://") + server->address());
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    // Logged in first: curl's own login, a few milliseconds on loopback, falls within its time.
    if (Bench::timeInet(inet, {FtpCommand::list()}) < 0 || !inet.Encrypted()) {
        std::fprintf(stderr, "the login over TLS failed\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(inet.Encryption()));

    const QString downloaded = local.filePath(QStringLiteral("down.bin"));
    const QString bigName = QStringLiteral("GET %1 MB").arg(sizeMb);
    compare(
        bigName,
        [&] { return Bench::timeInet(inet, {FtpCommand::get(QStringLiteral("big.bin"), downloaded)}); },
        [&] {
            return timeCurl(*server, authority,
                            {QStringLiteral("url = \"%1big.bin\"").arg(url),
                             QStringLiteral("output = \"%1\"").arg(downloaded)});
        },
        [&] { QFile::remove(downloaded); });
    compare(
        QStringLiteral("PUT %1 MB").arg(sizeMb),
        [&] {
            return Bench::timeInet(
                inet, {FtpCommand::put(server->path(QStringLiteral("big.bin")), QStringLiteral("up.bin"))});
        },
        [&] {
            return timeCurl(
                *server, authority,
                {QStringLiteral("upload-file = \"%1\"").arg(server->path(QStringLiteral("big.bin"))),
                 QStringLiteral("url = \"%1up.bin\"").arg(url)});
        },
        [&] { QFile::remove(server->path(QStringLiteral("up.bin"))); });

    const QString smallDown = local.filePath(QStringLiteral("down"));
    QList<FtpCommand> gets, puts;
    QStringList curlGets, curlPuts;
    for (const QString& name : names) {
        gets << FtpCommand::get(QStringLiteral("small/") + name, smallDown + QLatin1Char('/') + name);
        puts << FtpCommand::put(smallSource + QLatin1Char('/') + name, QStringLiteral("up/") + name);
        curlGets << QStringLiteral("url = \"%1small/%2\"").arg(url, name)
                 << QStringLiteral("output = \"%1/%2\"").arg(smallDown, name);
        curlPuts << QStringLiteral("upload-file = \"%1/%2\"").arg(smallSource, name)
                 << QStringLiteral("url = \"%1up/%2\"").arg(url, name);
    }
    const auto freshDown = [&] {
        QDir(smallDown).removeRecursively();
        QDir().mkpath(smallDown);
    };
    freshDown();
    compare(
        QStringLiteral("GET %1 files of 10 KB").arg(smallFiles), [&] { return Bench::timeInet(inet, gets); },
        [&] { return timeCurl(*server, authority, curlGets); }, freshDown);
    const auto freshUp = [&] {
        QDir(server->path(QStringLiteral("up"))).removeRecursively();
        server->makeDir(QStringLiteral("up"));
    };
    freshUp();
    compare(
        QStringLiteral("PUT %1 files of 10 KB").arg(smallFiles), [&] { return Bench::timeInet(inet, puts); },
        [&] { return timeCurl(*server, authority, curlPuts); }, freshUp);
    return 0;
}
