#pragma once

#include "remote/FtpCommand.h"
#include "remote/FtpSession.h"
#include "remote/InetLink.h"
#include "remote/ServerIdentity.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class OperationSlot;
class JobThread;
class QTimer;

// The FTP transfer control. Commands run on a worker thread: Execute returns at once (a login that
// is needed first runs in the same job), StillExecuting stays true until the command has completed
// or failed, or until Cancel, and the states reach the owner's thread as StateChanged (within 50 ms,
// or with the command's end). Operations on the control (see remote/InetOperation.h) take its slot,
// so that only one runs at a time.
//
// States: 1 resolving host, 2 host found, 3 connecting, 4 connected, 5 request sent, 7 receiving
// response, 8 response received, 12 command completed, 11 error (see ResponseCode and ResponseInfo),
// 9 closing, 10 disconnected (after QUIT, a cancel or a failed login).
class Inet : public QObject {
    Q_OBJECT

public:
    explicit Inet(QObject* parent = nullptr);
    ~Inet() override; // stops the worker and closes the connection

    // A host, "host:port" or "[v6address]:port", with a scheme or without: "ftpes://host",
    // "ftps://host", "sftp://host", "ftp://host" (see ServerAddress). Without a port the scheme's
    // applies, and for a bare host RemotePort.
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
    // control character (nothing is sent), 35754 an address that is not valid. A connect or login
    // that fails later ends the command with state 10 and ConnectFailed().
    void Execute(const FtpCommand& command);
    void Execute(const QString& text);
    bool StillExecuting() const { return m_executing; }
    // A login succeeded and no cancel, drop or QUIT ended it since.
    bool LoggedIn() const { return m_loggedIn; }
    // The next piece of the last listing, at most maxChars characters; "" at its end.
    QString GetChunk(int maxChars);
    // What tells each directory entry of the last listing apart, by name (see
    // ListingParser::entryIdentities); entries whose listing line tells nothing are missing.
    const QHash<QString, QString>& ListingIdentities() const { return m_listingIdentities; }
    // The size and time of change of each file of the last listing, by name (see
    // ListingParser::fileFacts): what downloads are ordered by and thumbnails are cached under.
    // Directories and links are missing; a fact the line does not tell is unknown (size -1).
    const QHash<QString, RemoteFacts>& ListingFacts() const { return m_listingFacts; }
    // The bytes of the last ranged read (FtpCommand::readRange); handed over once.
    QByteArray TakeReceivedData() { return std::exchange(m_received, {}); }
    // Stops the running command at once (state 10); the next command logs in again. Does nothing
    // when no command runs: "QUIT" closes an idle session.
    void Cancel();
    // The last command ended because the connect or the login failed.
    bool ConnectFailed() const { return m_connectFailed; }
    // The last command failed because the server or the line broke it off (see
    // FtpSession::Outcome::cut): trying it again may well succeed.
    bool TransferCut() const { return m_transferCut; }
    // Why the last connect failed, one line for the user (see FailureCause); empty when it did not.
    QString ConnectCause() const { return m_connectCause; }
    // The last connect stopped before any credential was sent, because the server's identity (a
    // certificate, a host key) needs the user's word: what the server showed. InetOperation asks.
    const std::optional<UnsettledIdentity>& Unsettled() const { return m_unsettled; }
    // Trusts what the server showed from now on: stored for its host and port (false, with the
    // reason in `error`, when the file could not be written) and pinned for this control's next
    // logins either way.
    bool acceptIdentity(const ServerIdentity& identity, QString* error = nullptr);
    // Removes the stored identity of the server that `identity` names (false when the file could
    // not be written); the next connect asks again.
    bool forgetIdentity(const ServerIdentity& identity, QString* error = nullptr);
    // The security of the session since its login, as the padlock's tool tip says it: "FTP over
    // TLS 1.3", "SFTP" or "Not encrypted: the password was sent in clear"; empty when not logged in.
    QString Encryption() const { return m_loggedIn ? m_encryption : QString(); }
    // The certificate or host key of the session since its login, with who vouched for it (see
    // ServerIdentity::verifiedBy); nothing when not logged in or over plain FTP.
    std::optional<ServerIdentity> SessionIdentity() const {
        return m_loggedIn ? m_identity : std::optional<ServerIdentity>();
    }
    bool Encrypted() const;
    // Takes over the identities another control's user trusted in this run, also those the store
    // could not keep (a window's own copy of the main window's control).
    void adoptTrustedIdentities(const Inet& other);
    // Sets this control up to log in like `control`: the same address with its scheme, user,
    // password, port, time-out and trusted identities, so that it speaks whatever that one speaks.
    // Its logins expect the identity the control's login saw: any other that no authority vouches
    // for is refused as a changed identity, never asked about as a new one.
    // Unchanged values keep this control's session; a changed one makes it log in anew. At a bare host
    // the copy takes the TLS the control's login settled: required where the server gave it (a copy
    // never falls back to clear text), not asked for where the server refused it (no refused AUTH
    // on each of the copy's connections).
    void setUpLike(const Inet& control);

    // The slot of the operations on this control: one at a time.
    OperationSlot& operations() const { return *m_operations; }
    int ResponseCode() const { return m_responseCode; }
    QString ResponseInfo() const { return m_responseInfo; }

    // The directory that relative paths are taken from: the login directory at first, moved by CDUP.
    QString currentDirectory() const { return m_currentDirectory; }

    // While set, a failed command's error (state 11) is the running operation's to report, and the
    // windows that watch the control show no box of their own for it: a catalogue run names each
    // directory it could not list in its report.
    bool errorsReportedByOperation() const { return m_errorsReportedByOperation; }
    void setErrorsReportedByOperation(bool set) { m_errorsReportedByOperation = set; }
    // While set, a command broken off (TransferCut) is the running operation's to try again and,
    // when it keeps breaking, to report: the windows show no box of their own for it.
    bool cutsRetriedByOperation() const { return m_cutsRetriedByOperation; }
    void setCutsRetriedByOperation(bool set) { m_cutsRetriedByOperation = set; }

Q_SIGNALS:
    void StateChanged(int state);
    // A transfer's bytes so far and the file's size (-1 when unknown), at most ten times a second;
    // none arrive from a cancelled command.
    void Progress(qint64 done, qint64 total);

private:
    struct Result;
    friend class InetLink;

    void forgetSession();
    void startJob();
    void deliver(const std::vector<InetLink::Report>& reports);
    FtpSession::Server loginServer();
    void run(const FtpCommand& command, const std::optional<FtpSession::Server>& server);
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
    bool m_connectFailed = false;
    QString m_connectCause;
    bool m_errorsReportedByOperation = false;
    bool m_transferCut = false;
    bool m_cutsRetriedByOperation = false;
    std::optional<UnsettledIdentity> m_unsettled;
    QString m_encryption;
    // What the last login to this server saw (or the control this one was set up like): a later login
    // expects it where nothing else is trusted, so that a change is told as one.
    std::optional<ServerIdentity> m_identity;
    // Set up like a control that logged in at a bare host: whether that login settled on TLS.
    std::optional<bool> m_copiedTls;
    // Identities trusted in this run, by kind, host and port: pinned even when the store could not
    // be written.
    QHash<QString, QString> m_accepted;
    quint64 m_job = 0;
    // The job the worker runs now, for the states the session reports from inside it.
    std::shared_ptr<std::atomic<quint64>> m_workerJob = std::make_shared<std::atomic<quint64>>(0);
    QString m_currentDirectory;
    int m_responseCode = 0;
    QString m_responseInfo;
    QString m_listing;
    QHash<QString, QString> m_listingIdentities;
    QHash<QString, RemoteFacts> m_listingFacts;
    QByteArray m_received;
    qsizetype m_listingRead = 0;

    OperationSlot* m_operations;
    std::shared_ptr<InetLink> m_link;
    std::shared_ptr<FtpSession> m_session;
    std::unique_ptr<JobThread> m_worker;
    QTimer* m_collect;
};
