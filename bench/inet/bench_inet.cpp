// GET and PUT of a 1 GB file on loopback against pyftpdlib, through the FTP control and through the
// curl command-line tool on the same server and file; prints each throughput and their ratio.
// The files live in temporary directories and are deleted at the end.
#include "FtpServer.h"
#include "platform/Wait.h"
#include "remote/Inet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 kSize = qint64(1) << 30;

bool writeBigFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) >> 3);
    for (qint64 written = 0; written < kSize; written += block.size())
        file.write(block);
    return file.size() == kSize;
}

// Seconds the control takes for one command; negative when it failed.
double timeInet(Inet& inet, const FtpCommand& command) {
    int last = 0;
    const auto connection = QObject::connect(&inet, &Inet::StateChanged, [&](int state) { last = state; });
    QElapsedTimer clock;
    clock.start();
    inet.Execute(command);
    Wait::whileTrue([&] { return inet.StillExecuting(); });
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);
    return last == 12 ? seconds : -1;
}

// Seconds the curl tool takes; the credentials go through its standard input, not its arguments.
double timeCurl(const FtpServer& server, const QStringList& arguments) {
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"),
               QStringList{QStringLiteral("-sS"), QStringLiteral("-K"), QStringLiteral("-")} + arguments);
    curl.write(QStringLiteral("user = \"%1:%2\"\n").arg(server.user(), server.password()).toUtf8());
    curl.closeWriteChannel();
    curl.waitForFinished(-1);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (curl.exitCode() != 0) {
        std::fprintf(stderr, "curl: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return seconds;
}

void report(const char* what, double ours, double theirs) {
    const double mb = double(kSize) / (1024 * 1024);
    if (ours <= 0 || theirs <= 0) {
        std::printf("%s: failed\n", what);
        return;
    }
    std::printf("%s: Inet %.0f MB/s, curl %.0f MB/s, Inet / curl = %.2f\n", what, mb / ours, mb / theirs,
                theirs / ours);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto server = FtpServer::start(FtpServer::Kind::Pyftpdlib);
    if (!server) {
        std::fprintf(stderr, "%s\n", qPrintable(FtpServer::lastError()));
        return 1;
    }
    QTemporaryDir local;
    if (!writeBigFile(server->path(QStringLiteral("big.bin")))) {
        std::fprintf(stderr, "cannot write the 1 GB file\n");
        return 1;
    }
    const QString url = QStringLiteral("ftp://%1/").arg(server->address());

    Inet inet;
    inet.setRemoteHost(server->address());
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    // Log in first, so that both sides time the transfer on an open connection.
    timeInet(inet, FtpCommand::list());

    // Each side twice, alternating, best run kept: the machine is shared with other work.
    double getOurs = -1, getTheirs = -1, putOurs = -1, putTheirs = -1;
    const auto best = [](double& kept, double seconds) {
        if (seconds > 0 && (kept < 0 || seconds < kept))
            kept = seconds;
    };
    const QString downloaded = local.filePath(QStringLiteral("down.bin"));
    for (int round = 0; round < 2; ++round) {
        best(getOurs, timeInet(inet, FtpCommand::get(QStringLiteral("big.bin"), downloaded)));
        QFile::remove(downloaded);
        best(getTheirs,
             timeCurl(*server, {QStringLiteral("-o"), downloaded, url + QStringLiteral("big.bin")}));
        QFile::remove(downloaded);
    }
    for (int round = 0; round < 2; ++round) {
        best(putOurs, timeInet(inet, FtpCommand::put(server->path(QStringLiteral("big.bin")),
                                                     QStringLiteral("up.bin"))));
        QFile::remove(server->path(QStringLiteral("up.bin")));
        best(putTheirs, timeCurl(*server, {QStringLiteral("-T"), server->path(QStringLiteral("big.bin")),
                                           url + QStringLiteral("up.bin")}));
        QFile::remove(server->path(QStringLiteral("up.bin")));
    }
    report("GET 1 GB", getOurs, getTheirs);
    report("PUT 1 GB", putOurs, putTheirs);
    return 0;
}
