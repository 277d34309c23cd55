#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QProcess;

// A real OpenSSH server for SFTP on a free loopback port for a test's lifetime, with a host key the
// fixture makes. Its one account logs in with a password or with the fixture's own key (through the
// agent that startAgent() runs); its home, the login directory, is root(). Stopped, and its files
// removed, on destruction.
//
//     SSH_SERVER_START(server);                      // skips the test where it cannot run
//     server->writeFile("photos/a.jpg", bytes);      // below server->root()
//     inet.setRemoteHost(server->address());         // "sftp://127.0.0.1:<port>"
//
// The account exists only for this server: sshd runs in a mount namespace of its own in which the
// fixture's passwd and shadow files stand for the system's, so nothing on the machine changes. That
// needs root (as the tests have here and in CI); elsewhere the tests are skipped.
class SshServer {
public:
    // A running server, or null with the reason in lastError() ("unavailable: ..." to skip).
    static std::unique_ptr<SshServer> start();
    static QString lastError();
    static QString unavailableReason();

    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("sftp://127.0.0.1:") + QString::number(m_port); }
    QString user() const;
    QString password() const { return m_password; }
    // The account's home, where a session starts, as an absolute path on this machine and the server.
    QString root() const { return m_root; }
    QString path(const QString& relative) const;
    QString writeFile(const QString& relative, const QByteArray& content) const;
    QByteArray readFile(const QString& relative) const;
    QString makeDir(const QString& relative) const;

    // The host key the server presents: its type ("ssh-ed25519") and "SHA256:" + base64 of the key.
    QString hostKeyType() const;
    QString hostKeyFingerprint() const;
    // Makes a new host key and restarts the server with it on the same port.
    bool replaceHostKey();

    // The server's log so far (LogLevel DEBUG1: every authentication request is in it).
    QByteArray log() const;
    // The SFTP server's log so far (LogLevel INFO): every file it closed, with the bytes read from
    // it and written to it ("close "/path" bytes read 65536 written 0").
    QByteArray sftpLog() const;
    // Whether a client has offered a password so far.
    bool sawPasswordAttempt() const;

    // The account's private key (what the agent holds), and a known-hosts line for OpenSSH's own
    // clients that trusts this server's key (benchmarks compare with them).
    QString clientKeyPath() const;
    QString knownHostsLine() const;

    // Starts an ssh-agent that holds the account's key; its socket path, "" when it failed.
    QString startAgent();

private:
    SshServer();
    bool prepare(QString* error);
    bool makeHostKey(QString* error);
    bool run(QString* error);
    void stop();

    QTemporaryDir m_base;
    QString m_root;
    QString m_password;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QProcess> m_agent;
};

#define SSH_SERVER_START(var)                                                                                \
    auto var = SshServer::start();                                                                           \
    do {                                                                                                     \
        if (!var) {                                                                                          \
            const QByteArray why_ = SshServer::lastError().toUtf8();                                         \
            if (why_.startsWith("unavailable"))                                                              \
                QSKIP(why_.constData());                                                                     \
            QFAIL(why_.constData());                                                                         \
        }                                                                                                    \
    } while (false)
