// SFTP on loopback against OpenSSH's sshd: GET and PUT of one large file and of many small ones,
// through the FTP control, through the curl tool (libcurl and libssh2 as ours) and through OpenSSH's
// `sftp -b`, on the same server and files in the same run. Prints each time and the ratios of our
// time to theirs.
//
//     bench_sftp [size in MB, default 1024] [count of 10 KB files, default 1000]
//
// Runs as root (the server fixture needs it). Files live in temporary directories, deleted at the end.
#include "BenchSupport.h"
#include "SshServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

namespace {

// Size of each of the many small files, written alike on the server for the GETs and locally for
// the PUTs.
constexpr qint64 kSmallSize = 10 * 1024;

// -1 means no successful run yet; keepBest swaps in the first positive time and then any shorter
// one.
struct Times {
    double inet = -1, curl = -1, sftp = -1;
};

// Any side without a positive time makes the whole line a failure, with the raw times shown so the
// failed side appears as -1; otherwise a ratio above 1 means ours is slower, as 2.0 s against
// curl's 1.6 s gives 1.25.
void report(const QString& what, const Times& t) {
    if (t.inet <= 0 || t.curl <= 0 || t.sftp <= 0) {
        std::printf("%s: failed (Inet %.2f s, curl %.2f s, sftp %.2f s)\n", qPrintable(what), t.inet, t.curl,
                    t.sftp);
        return;
    }
    std::printf("%-28s Inet %7.2f s  curl %7.2f s  sftp %7.2f s   Inet/curl = %.2f   Inet/sftp = %.2f\n",
                qPrintable(what), t.inet, t.curl, t.sftp, t.inet / t.curl, t.inet / t.sftp);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // toLongLong and toInt give 0 for text that is not a number, so such an argument ends in the
    // usage message with exit code 2.
    const qint64 sizeMb = args.size() > 1 ? args[1].toLongLong() : 1024;
    const int count = args.size() > 2 ? args[2].toInt() : 1000;
    if (sizeMb <= 0 || count <= 0) {
        std::fprintf(stderr, "usage: bench_sftp [size in MB] [count of 10 KB files]\n");
        return 2;
    }
    auto server = SshServer::start();
    if (!server) {
        std::fprintf(stderr, "%s\n", qPrintable(SshServer::lastError()));
        return 1;
    }
    QTemporaryDir local;
    const QString big = server->path(QStringLiteral("big.bin"));
    // The size argument counts MB of 1024 * 1024 bytes: the default 1024 gives a 1 GiB file.
    if (!Bench::writeFile(big, sizeMb * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write the large file\n");
        return 1;
    }
    QStringList names;
    server->makeDir(QStringLiteral("many"));
    QDir().mkpath(local.filePath(QStringLiteral("many")));
    for (int i = 0; i < count; ++i) {
        // Zero-padded names with a space, such as "photo 0007.jpg", so every tool has to handle a
        // space in its paths.
        names.append(QStringLiteral("photo %1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (!Bench::writeFile(server->path(QStringLiteral("many/") + names.last()), kSmallSize) ||
            !Bench::writeFile(local.filePath(QStringLiteral("many/") + names.last()), kSmallSize)) {
            std::fprintf(stderr, "cannot write the small files\n");
            return 1;
        }
    }

    // Our control, logged in first so that every side times transfers on an open session.
    Inet inet;
    inet.setRemoteHost(server->address());
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    // The server's host key, by host, port, type and fingerprint, is given to the control before
    // its first command.
    ServerIdentity key;
    key.kind = ServerIdentity::Kind::HostKey;
    key.host = server->host();
    key.port = server->port();
    key.keyType = server->hostKeyType();
    key.fingerprint = server->hostKeyFingerprint();
    inet.acceptIdentity(key);
    // This first listing logs in, outside any timing; if it fails nothing is measured.
    if (Bench::timeInet(inet, {FtpCommand::list()}) < 0)
        return 1;

    // curl pins the same key; the credentials and the URLs go in through its standard input.
    const QString url = QStringLiteral("sftp://127.0.0.1:%1").arg(server->port());
    const QString pin = server->hostKeyFingerprint().mid(7);
    // curl's config text holds the quoted user line and the pinned key; the transfers are appended
    // after it, and each url entry in the config is one transfer of the same curl run.
    const QByteArray curlLogin = QStringLiteral("user = \"%1:%2\"\nhostpubsha256 = \"%3\"\n")
                                     .arg(server->user(), server->password(), pin)
                                     .toUtf8();
    const auto curl = [&](const QByteArray& transfers) {
        return Bench::timeTool(QStringLiteral("curl"),
                               {QStringLiteral("-sS"), QStringLiteral("-K"), QStringLiteral("-")},
                               curlLogin + transfers);
    };
    // sftp logs in with the account's key and trusts only this server's.
    const QString knownHosts = local.filePath(QStringLiteral("known_hosts"));
    {
        QFile file(knownHosts);
        file.open(QIODevice::WriteOnly);
        file.write(server->knownHostsLine().toUtf8() + '\n');
    }
    // Everything sftp does comes from the batch on its standard input; StrictHostKeyChecking=yes
    // against the known_hosts file written above refuses any other key, and IdentityAgent=none
    // leaves only the key given with -i. In batch mode a failing command ends sftp with a nonzero
    // status, which timeTool turns into -1.
    const auto sftp = [&](const QByteArray& batch) {
        return Bench::timeTool(
            QStringLiteral("sftp"),
            {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-"), QStringLiteral("-P"),
             QString::number(server->port()), QStringLiteral("-i"), server->clientKeyPath(),
             QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + knownHosts, QStringLiteral("-o"),
             QStringLiteral("StrictHostKeyChecking=yes"), QStringLiteral("-o"),
             QStringLiteral("IdentityAgent=none"), server->user() + QStringLiteral("@127.0.0.1")},
            batch);
    };
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again: a"b\c becomes "a\"b\\c".
    const auto quoted = [](const QString& path) {
        QString text = path;
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    const QString remoteMany = server->path(QStringLiteral("many"));
    const QString down = local.filePath(QStringLiteral("down"));
    // Each GET starts from an empty download directory and each PUT from an empty upload
    // directory, so no side finds files another side left behind.
    const auto clearDown = [&] {
        QDir(down).removeRecursively();
        QDir().mkpath(down);
    };
    const auto clearUp = [&] {
        QDir(server->path(QStringLiteral("up"))).removeRecursively();
        server->makeDir(QStringLiteral("up"));
    };

    // Each side twice, alternating, best run kept: the machine is shared with other work.
    const QString sizeText = QStringLiteral("%1 MB").arg(sizeMb);
    Times getBig, putBig, getMany, putMany;
    for (int round = 0; round < 2; ++round) {
        clearDown();
        Bench::keepBest(getBig.inet,
                        Bench::timeInet(inet, {FtpCommand::get(big, down + QStringLiteral("/big.bin"))}));
        clearDown();
        Bench::keepBest(
            getBig.curl,
            curl(QStringLiteral("url = \"%1%2\"\noutput = \"%3/big.bin\"\n").arg(url, big, down).toUtf8()));
        clearDown();
        Bench::keepBest(
            getBig.sftp,
            sftp(QStringLiteral("get %1 %2\n").arg(quoted(big), quoted(down + "/big.bin")).toUtf8()));
    }
    for (int round = 0; round < 2; ++round) {
        clearUp();
        Bench::keepBest(
            putBig.inet,
            Bench::timeInet(inet, {FtpCommand::put(big, server->path(QStringLiteral("up/big.bin")))}));
        clearUp();
        Bench::keepBest(putBig.curl, curl(QStringLiteral("upload-file = \"%1\"\nurl = \"%2%3\"\n")
                                              .arg(big, url, server->path(QStringLiteral("up/big.bin")))
                                              .toUtf8()));
        clearUp();
        Bench::keepBest(putBig.sftp,
                        sftp(QStringLiteral("put %1 %2\n")
                                 .arg(quoted(big), quoted(server->path(QStringLiteral("up/big.bin"))))
                                 .toUtf8()));
    }
    clearUp();
    for (int round = 0; round < 2; ++round) {
        // The lists are rebuilt each round with the same content; the control gets them all in one
        // timeInet call, curl in one config and sftp in one batch, so each time covers the whole
        // set.
        QList<FtpCommand> gets, puts;
        QByteArray curlGets, curlPuts, sftpGets, sftpPuts;
        for (const QString& name : names) {
            const QString remote = remoteMany + QLatin1Char('/') + name;
            const QString here = down + QLatin1Char('/') + name;
            const QString source = local.filePath(QStringLiteral("many/") + name);
            const QString target = server->path(QStringLiteral("up/") + name);
            gets.append(FtpCommand::get(remote, here));
            puts.append(FtpCommand::put(source, target));
            // Remote paths go into curl URLs percent-encoded with '/' kept, so "photo 0007.jpg"
            // becomes "photo%200007.jpg"; the local output and upload paths stay plain.
            const QString escapedRemote = QString::fromLatin1(QUrl::toPercentEncoding(remote, "/"));
            const QString escapedTarget = QString::fromLatin1(QUrl::toPercentEncoding(target, "/"));
            curlGets +=
                QStringLiteral("url = \"%1%2\"\noutput = \"%3\"\n").arg(url, escapedRemote, here).toUtf8();
            curlPuts += QStringLiteral("upload-file = \"%1\"\nurl = \"%2%3\"\n")
                            .arg(source, url, escapedTarget)
                            .toUtf8();
            sftpGets += QStringLiteral("get %1 %2\n").arg(quoted(remote), quoted(here)).toUtf8();
            sftpPuts += QStringLiteral("put %1 %2\n").arg(quoted(source), quoted(target)).toUtf8();
        }
        clearDown();
        // GETs and PUTs of the many files alternate within a round, each run preceded by clearing
        // its target directory.
        Bench::keepBest(getMany.inet, Bench::timeInet(inet, gets));
        clearDown();
        Bench::keepBest(getMany.curl, curl(curlGets));
        clearDown();
        Bench::keepBest(getMany.sftp, sftp(sftpGets));
        clearUp();
        Bench::keepBest(putMany.inet, Bench::timeInet(inet, puts));
        clearUp();
        Bench::keepBest(putMany.curl, curl(curlPuts));
        clearUp();
        Bench::keepBest(putMany.sftp, sftp(sftpPuts));
    }
    // Each Times field holds the shorter of its two rounds, so the ratios compare best times.
    report(QStringLiteral("GET ") + sizeText, getBig);
    report(QStringLiteral("PUT ") + sizeText, putBig);
    report(QStringLiteral("GET %1 x 10 KB").arg(count), getMany);
    report(QStringLiteral("PUT %1 x 10 KB").arg(count), putMany);
    return 0;
}
