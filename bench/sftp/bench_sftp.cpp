// SFTP on loopback against OpenSSH's sshd: GET and PUT of one large file and of many small ones,
// through the FTP control, through the curl tool (libcurl and libssh2 as ours) and through OpenSSH's
// `sftp -b`, on the same server and files in the same run. Prints each time and the ratios of our
// time to theirs.
//
//     bench_sftp [size in MB, default 1024] [count of 10 KB files, default 1000]
//
// Runs as root (the server fixture needs it). Files live in temporary directories, deleted at the end.
#include "SshServer.h"
#include "platform/Wait.h"
#include "remote/Inet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <functional>

namespace {

constexpr qint64 kSmallSize = 10 * 1024;

bool writeFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(qMin<qint64>(size, 8 * 1024 * 1024), Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) >> 3);
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), qMin<qint64>(block.size(), size - written));
    return file.size() == size;
}

double seconds(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e9;
}

// Seconds the control takes for the commands, one after the other; negative when one failed.
double timeInet(Inet& inet, const QList<FtpCommand>& commands) {
    int last = 0;
    const auto connection = QObject::connect(&inet, &Inet::StateChanged, [&](int state) { last = state; });
    QElapsedTimer clock;
    clock.start();
    for (const FtpCommand& command : commands) {
        inet.Execute(command);
        Wait::whileTrue([&] { return inet.StillExecuting(); });
        if (last != 12) {
            std::fprintf(stderr, "Inet: %s\n", qPrintable(inet.ResponseInfo()));
            QObject::disconnect(connection);
            return -1;
        }
    }
    QObject::disconnect(connection);
    return seconds(clock);
}

// Seconds a tool takes; `input` goes to its standard input (curl's options with the credentials, or
// sftp's batch of commands), never into its arguments.
double timeTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess tool;
    QElapsedTimer clock;
    clock.start();
    tool.start(program, arguments);
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    const double taken = seconds(clock);
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), tool.readAllStandardError().constData());
        return -1;
    }
    return taken;
}

struct Times {
    double inet = -1, curl = -1, sftp = -1;
};

void keepBest(double& kept, double taken) {
    if (taken > 0 && (kept < 0 || taken < kept))
        kept = taken;
}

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
    if (!writeFile(big, sizeMb * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write the large file\n");
        return 1;
    }
    QStringList names;
    server->makeDir(QStringLiteral("many"));
    QDir().mkpath(local.filePath(QStringLiteral("many")));
    for (int i = 0; i < count; ++i) {
        names.append(QStringLiteral("photo %1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (!writeFile(server->path(QStringLiteral("many/") + names.last()), kSmallSize) ||
            !writeFile(local.filePath(QStringLiteral("many/") + names.last()), kSmallSize)) {
            std::fprintf(stderr, "cannot write the small files\n");
            return 1;
        }
    }

    // Our control, logged in first so that every side times transfers on an open session.
    Inet inet;
    inet.setRemoteHost(server->address());
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    ServerIdentity key;
    key.kind = ServerIdentity::Kind::HostKey;
    key.host = server->host();
    key.port = server->port();
    key.keyType = server->hostKeyType();
    key.fingerprint = server->hostKeyFingerprint();
    inet.acceptIdentity(key);
    if (timeInet(inet, {FtpCommand::list()}) < 0)
        return 1;

    // curl pins the same key; the credentials and the URLs go in through its standard input.
    const QString url = QStringLiteral("sftp://127.0.0.1:%1").arg(server->port());
    const QString pin = server->hostKeyFingerprint().mid(7);
    const QByteArray curlLogin = QStringLiteral("user = \"%1:%2\"\nhostpubsha256 = \"%3\"\n")
                                     .arg(server->user(), server->password(), pin)
                                     .toUtf8();
    const auto curl = [&](const QByteArray& transfers) {
        return timeTool(QStringLiteral("curl"),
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
    const auto sftp = [&](const QByteArray& batch) {
        return timeTool(QStringLiteral("sftp"),
                        {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-"),
                         QStringLiteral("-P"), QString::number(server->port()), QStringLiteral("-i"),
                         server->clientKeyPath(), QStringLiteral("-o"),
                         QStringLiteral("UserKnownHostsFile=") + knownHosts, QStringLiteral("-o"),
                         QStringLiteral("StrictHostKeyChecking=yes"), QStringLiteral("-o"),
                         QStringLiteral("IdentityAgent=none"), server->user() + QStringLiteral("@127.0.0.1")},
                        batch);
    };
    const auto quoted = [](const QString& path) {
        QString text = path;
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    const QString remoteMany = server->path(QStringLiteral("many"));
    const QString down = local.filePath(QStringLiteral("down"));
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
        keepBest(getBig.inet, timeInet(inet, {FtpCommand::get(big, down + QStringLiteral("/big.bin"))}));
        clearDown();
        keepBest(
            getBig.curl,
            curl(QStringLiteral("url = \"%1%2\"\noutput = \"%3/big.bin\"\n").arg(url, big, down).toUtf8()));
        clearDown();
        keepBest(getBig.sftp,
                 sftp(QStringLiteral("get %1 %2\n").arg(quoted(big), quoted(down + "/big.bin")).toUtf8()));
    }
    for (int round = 0; round < 2; ++round) {
        clearUp();
        keepBest(putBig.inet,
                 timeInet(inet, {FtpCommand::put(big, server->path(QStringLiteral("up/big.bin")))}));
        clearUp();
        keepBest(putBig.curl, curl(QStringLiteral("upload-file = \"%1\"\nurl = \"%2%3\"\n")
                                       .arg(big, url, server->path(QStringLiteral("up/big.bin")))
                                       .toUtf8()));
        clearUp();
        keepBest(putBig.sftp, sftp(QStringLiteral("put %1 %2\n")
                                       .arg(quoted(big), quoted(server->path(QStringLiteral("up/big.bin"))))
                                       .toUtf8()));
    }
    clearUp();
    for (int round = 0; round < 2; ++round) {
        QList<FtpCommand> gets, puts;
        QByteArray curlGets, curlPuts, sftpGets, sftpPuts;
        for (const QString& name : names) {
            const QString remote = remoteMany + QLatin1Char('/') + name;
            const QString here = down + QLatin1Char('/') + name;
            const QString source = local.filePath(QStringLiteral("many/") + name);
            const QString target = server->path(QStringLiteral("up/") + name);
            gets.append(FtpCommand::get(remote, here));
            puts.append(FtpCommand::put(source, target));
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
        keepBest(getMany.inet, timeInet(inet, gets));
        clearDown();
        keepBest(getMany.curl, curl(curlGets));
        clearDown();
        keepBest(getMany.sftp, sftp(sftpGets));
        clearUp();
        keepBest(putMany.inet, timeInet(inet, puts));
        clearUp();
        keepBest(putMany.curl, curl(curlPuts));
        clearUp();
        keepBest(putMany.sftp, sftp(sftpPuts));
    }
    report(QStringLiteral("GET ") + sizeText, getBig);
    report(QStringLiteral("PUT ") + sizeText, putBig);
    report(QStringLiteral("GET %1 x 10 KB").arg(count), getMany);
    report(QStringLiteral("PUT %1 x 10 KB").arg(count), putMany);
    return 0;
}
