// Listings through the FTP control against the curl command-line tool, on loopback pyftpdlib and
// vsftpd, in the same run:
//  - 20 listings in a row of a small directory: the slowest and the median of each side;
//  - one listing of a directory of 100,000 entries: our time from the command to the whole listing
//    text, divided by curl's time to fetch the same listing (MLSD where the server offers it).
#include "BenchSupport.h"
#include "FtpServer.h"
#include "platform/Wait.h"
#include "remote/Inet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 20;
constexpr int kLargeEntries = 100000;

// Milliseconds of one listing through the control, its text read whole; negative when it failed.
double timeInetList(Inet& inet, const QString& dir) {
    int last = 0;
    const auto connection = QObject::connect(&inet, &Inet::StateChanged, [&](int state) { last = state; });
    QElapsedTimer clock;
    clock.start();
    inet.Execute(FtpCommand::list(dir));
    Wait::whileTrue([&] { return inet.StillExecuting(); });
    qsizetype size = 0;
    for (QString chunk = inet.GetChunk(1 << 24); !chunk.isEmpty(); chunk = inet.GetChunk(1 << 24))
        size += chunk.size();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    return last == 12 && size > 0 ? ms : -1;
}

// Milliseconds of one curl run listing `dir` (its own connection and login included).
double timeCurlList(const FtpServer& server, const QString& dir, bool mlsd) {
    QStringList arguments{QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-K"), QStringLiteral("-")};
    if (mlsd)
        arguments << QStringLiteral("-X") << QStringLiteral("MLSD");
    arguments << QStringLiteral("ftp://%1/%2/").arg(server.address(), dir);
    const double taken = Bench::timeTool(QStringLiteral("curl"), arguments, Bench::curlLogin(server));
    return taken < 0 ? -1 : taken * 1000;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void benchServer(FtpServer::Kind kind) {
    const QByteArray name = FtpServer::kindName(kind).toUtf8();
    auto server = FtpServer::start(kind);
    if (!server) {
        std::printf("%s: not run (%s)\n", name.constData(), qPrintable(FtpServer::lastError()));
        return;
    }
    for (int i = 0; i < 5; ++i)
        server->writeFile(QStringLiteral("small/photo%1.jpg").arg(i), "x");
    server->makeDir(QStringLiteral("large"));
    for (int i = 0; i < kLargeEntries; ++i) {
        QFile file(server->path(QStringLiteral("large/photo-number-%1.jpg").arg(i, 6, 10, QLatin1Char('0'))));
        file.open(QIODevice::WriteOnly);
    }
    const bool mlsd = kind == FtpServer::Kind::Pyftpdlib;

    Inet inet;
    inet.setRemoteHost(server->address());
    inet.setUserName(server->user());
    inet.setPassword(server->password());
    inet.setRequestTimeout(60);
    timeInetList(inet, QStringLiteral("/small")); // logs in

    std::vector<double> ours, theirs;
    for (int i = 0; i < kRounds; ++i) {
        ours.push_back(timeInetList(inet, QStringLiteral("/small")));
        theirs.push_back(timeCurlList(*server, QStringLiteral("small"), mlsd));
    }
    std::printf("%s: %d listings of a small directory: Inet slowest %.1f ms, median %.1f ms; "
                "curl (a process each) slowest %.1f ms, median %.1f ms\n",
                name.constData(), kRounds, *std::max_element(ours.begin(), ours.end()), median(ours),
                *std::max_element(theirs.begin(), theirs.end()), median(theirs));

    // Best of three each, alternating: the machine is shared with other work.
    double large = -1, largeCurl = -1;
    for (int i = 0; i < 3; ++i) {
        Bench::keepBest(large, timeInetList(inet, QStringLiteral("/large")));
        Bench::keepBest(largeCurl, timeCurlList(*server, QStringLiteral("large"), mlsd));
    }
    std::printf("%s: listing of %d entries: Inet %.0f ms, curl %.0f ms, Inet / curl = %.2f\n",
                name.constData(), kLargeEntries, large, largeCurl, large / largeCurl);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchServer(FtpServer::Kind::Pyftpdlib);
    benchServer(FtpServer::Kind::Vsftpd);
    return 0;
}
