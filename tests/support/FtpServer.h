#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "TestCertificates.h"

class QProcess;

// A real FTP server on a free loopback port for a test's lifetime: one user with a password and a
// root directory of its own (served as "/", which is also the login directory). Stopped, and its
// files removed, on destruction.
//
//     FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);   // skips the test where it cannot run
//     server->writeFile("photos/a.jpg", bytes);                // or any file below server->root()
//     inet.setRemoteHost(server->address());                   // "127.0.0.1:<port>"
//     inet.setUserName(server->user());
//     inet.setPassword(server->password());
//
// Pyftpdlib offers MLSD and can throttle its data connections; vsftpd lists with LIST only. vsftpd
// needs root: it logs in a system account ("corvalaftp") that the fixture creates when missing, and
// the root directory carries a default ACL so that files a test writes there stay usable by it.
class FtpServer {
public:
    enum class Kind { Pyftpdlib, Vsftpd };

    struct Options {
        int throttleBytesPerSecond = 0; // data connections move at most this many bytes a second
        int idleTimeoutSeconds = 0;     // the server drops a session idle this long; 0: its default (300)
        int stallAfterBytes =
            0; // pyftpdlib: a download stops moving (the connection stays open) after this many bytes
        QString loginDirectory; // pyftpdlib: a session starts here ("photos/2001"), below the root
        QString hostileCase;    // pyftpdlib: runs hostileftp.py with this --case (see that script)
        // pyftpdlib: every reply and every data connection waits this long, so that loopback stands
        // for a line with this round-trip time.
        int replyDelayMs = 0;
        bool logLines = false; // pyftpdlib: receivedLines() holds every command line
        // pyftpdlib: the first data transfer that has moved this many bytes is cut there (its data and
        // control connections dropped, as a broken line drops them); later ones pass.
        qint64 cutAfterBytes = 0;
        // pyftpdlib: every so many transfers of a file's data (either way) break off midway with
        // "426", the control connection kept: a download after half the file, an upload after 32 KB.
        int cutEvery = 0;
        bool refuseRest = false; // pyftpdlib: REST is refused ("502"), as by a server without restarts
        int maxSessions = 0;     // pyftpdlib: sessions beyond this many at once are refused ("421")
        // TLS: offered on request (AUTH TLS), or from the first byte (vsftpd only).
        enum class Tls { None, Explicit, Implicit };
        Tls tls = Tls::None;
        bool tlsRequired = false;           // explicit: no login without TLS
        TestCertificates::Pair certificate; // with TLS; the self-signed one when not given
        int port = 0;                       // 0: a free one (a restarted server may keep its port)
    };

    // A running server, or null with the reason in lastError().
    static std::unique_ptr<FtpServer> start(Kind kind, const Options& options);
    static std::unique_ptr<FtpServer> start(Kind kind) { return start(kind, Options{}); }
    static QString lastError();
    // Why this machine cannot run that kind of server; "" when it can.
    static QString unavailableReason(Kind kind);
    static QString kindName(Kind kind);

    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    Kind kind() const { return m_kind; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString address() const { return host() + QLatin1Char(':') + QString::number(m_port); }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // The local directory served as "/".
    QString root() const { return m_root; }
    QString path(const QString& relative) const;
    // Writes a file below the root (directories created) and returns its local path.
    QString writeFile(const QString& relative, const QByteArray& content) const;
    QByteArray readFile(const QString& relative) const;
    QString makeDir(const QString& relative) const;
    // The command lines the server received so far, each as it arrived (hostile server); the command
    // words of a TLS server (pyftpdlib, vsftpd), so that a test can tell whether USER or PASS came.
    QList<QByteArray> receivedCommands() const;
    // How many USER commands arrived (of a TLS server, see receivedCommands).
    int logins() const;
    // Every command line pyftpdlib received so far with Options::logLines ("REST 1000"; a password
    // shows as "PASS ****"), the sessions' lines interleaved as they arrived; vsftpd's command lines as
    // its protocol log keeps them.
    QStringList receivedLines() const;
    // pyftpdlib with Options::logLines: each session's command lines, by the order the sessions came
    // in (the first entry is empty).
    QList<QStringList> receivedLinesBySession() const;
    // How many uploads the server has finished writing, whole or cut (a client that went away may
    // leave the server still reading what was on its way).
    int uploadsEnded() const;
    // pyftpdlib with Options::logLines: the bytes each finished download sent, in order.
    QList<qint64> sentCounts() const;
    // pyftpdlib with Options::cutEvery: how many transfers it has broken off so far.
    int transfersBrokenOff() const;
    // How many sessions the server has dropped for being idle so far.
    int idleTimeouts() const;
    bool isRunning() const;

private:
    // pyftpdlib with Options::logLines: every command line with the number of its session.
    QList<QPair<int, QString>> loggedLines() const;
    FtpServer(Kind kind, const Options& options);
    bool startPyftpdlib(QString* error);
    bool startVsftpd(QString* error);
    bool waitUntilAccepting(QString* error);

    Kind m_kind;
    Options m_options;
    QTemporaryDir m_base;
    QString m_root;
    QString m_user;
    QString m_password;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
    mutable QByteArray m_output;
};

// Starts a server into `var` for the running test function; skips the test where this kind of
// server cannot run, fails it when the server does not start.
#define FTP_SERVER_START(var, ...)                                                                           \
    auto var = FtpServer::start(__VA_ARGS__);                                                                \
    do {                                                                                                     \
        if (!var) {                                                                                          \
            const QByteArray why_ = FtpServer::lastError().toUtf8();                                         \
            if (why_.startsWith("unavailable"))                                                              \
                QSKIP(why_.constData());                                                                     \
            QFAIL(why_.constData());                                                                         \
        }                                                                                                    \
    } while (false)
