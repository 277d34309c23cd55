#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

// An FTP proxy between the client and a real server on loopback that breaks the session by rule:
// it cuts a control connection at a given command (before or after passing it on) or after so many
// bytes, cuts a data connection after so many bytes, holds back a reply, or answers a command
// itself. Passive replies are rewritten so that data connections pass through it too. Each rule
// takes effect once unless prefixed "<n>*"; the rules are those of ftpfaultproxy.py:
//
//     FtpFaultProxy::Ptr proxy = FtpFaultProxy::start(server->port(), {"cut-before RETR"});
//     inet.setRemotePort(proxy->port());
//     ...
//     QVERIFY(proxy->fired(0) == 1);
class FtpFaultProxy {
public:
    using Ptr = std::unique_ptr<FtpFaultProxy>;
    // A running proxy, or null with the reason in lastError().
    static Ptr start(int serverPort, const QStringList& rules = {});
    static QString lastError();

    ~FtpFaultProxy();
    FtpFaultProxy(const FtpFaultProxy&) = delete;
    FtpFaultProxy& operator=(const FtpFaultProxy&) = delete;

    // Replaces the rules (sessions open stay open); returns once the proxy holds them. Counts of
    // fired() start again.
    bool setRules(const QStringList& rules);

    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }
    // How many times rule number `rule` (from 0, in the order given) of the rules now held took
    // effect so far; every rule's together with -1.
    int fired(int rule = -1) const;
    // The command lines clients sent so far, in order ("PASS ****" for a password).
    QStringList commands() const;

private:
    FtpFaultProxy() = default;
    QStringList lines(const QByteArray& prefix) const;

    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
    mutable QByteArray m_output;
};
