#pragma once

#include "remote/FtpCommand.h"

#include <QObject>
#include <QString>
#include <memory>

class FtpSession;
class JobThread;
class InetLink;

// The FTP transfer control. Commands run on a worker thread: Execute returns at once (after waiting
// for the login when no session exists), StillExecuting stays true until the command has completed,
// failed or been cancelled, and the states reach the owner's thread as StateChanged.
//
// States: 1 resolving host, 2 host found, 3 connecting, 4 connected, 5 request sent, 7 receiving
// response, 8 response received, 12 command completed, 11 error (see ResponseCode and ResponseInfo),
// 9 closing, 10 disconnected (after QUIT, a cancel or a failed login).
class Inet : public QObject {
    Q_OBJECT

public:
    explicit Inet(QObject* parent = nullptr);
    ~Inet() override; // stops the worker and closes the connection

    // A host, "host:port" or "[v6address]:port"; without a port RemotePort applies.
    QString RemoteHost() const { return m_remoteHost; }
    void setRemoteHost(const QString& host);
    QString UserName() const { return m_userName; }
    void setUserName(const QString& name);
    QString Password() const { return m_password; }
    void setPassword(const QString& password);
    int RemotePort() const { return m_remotePort; }
    void setRemotePort(int port); // 1..65535, else error 5
    // Seconds for a connect, a server reply and a stalled transfer; 0: no limit.
    int RequestTimeout() const { return m_requestTimeout; }
    void setRequestTimeout(int seconds);
    // Kept only so that callers can set up the control in their usual order.
    int AccessType() const { return m_accessType; }
    void setAccessType(int type) { m_accessType = type; }
    int Protocol() const { return m_protocol; }
    void setProtocol(int protocol) { m_protocol = protocol; }

    // Errors: 35755 no RemoteHost, 35764 still executing, 5 a bad command or an argument holding a
    // control character (nothing is sent), 35754 the connect or login failed.
    void Execute(const FtpCommand& command);
    void Execute(const QString& text);
    bool StillExecuting() const { return m_executing; }
    // The next piece of the last listing, at most maxChars characters; "" at its end.
    QString GetChunk(int maxChars);
    // Stops the running command; the next command logs in again.
    void Cancel();
    int ResponseCode() const { return m_responseCode; }
    QString ResponseInfo() const { return m_responseInfo; }

    // The directory that relative paths are taken from: the login directory at first, moved by CDUP.
    QString currentDirectory() const { return m_currentDirectory; }

Q_SIGNALS:
    void StateChanged(int state);

private:
    struct Result;
    friend class InetLink;

    void forgetSession();
    void logIn();
    void run(const FtpCommand& command);
    void finish(const Result& result);

    QString m_remoteHost;
    QString m_userName;
    QString m_password;
    int m_remotePort = 21;
    int m_requestTimeout = 60;
    int m_accessType = 0;
    int m_protocol = 0;

    bool m_executing = false;
    bool m_loggedIn = false;
    bool m_mlsd = false;
    bool m_loginPending = false;
    quint64 m_job = 0;
    QString m_currentDirectory;
    int m_responseCode = 0;
    QString m_responseInfo;
    QString m_listing;
    qsizetype m_listingRead = 0;

    std::shared_ptr<InetLink> m_link;
    std::shared_ptr<FtpSession> m_session;
    std::unique_ptr<JobThread> m_worker;
};
