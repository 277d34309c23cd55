/*
 * Implements the FTP control. Execute checks the command and, when no session is logged in, builds
 * the login settings. It then posts one job to the worker thread, which logs in if needed and runs
 * the operation. The worker sends states and progress through the shared InetLink, each tagged
 * with a job number, and a timer collects them on the control's thread. The job's Result comes
 * back through the link to finish(), which copies it into the fields that the getters read. m_job
 * and m_executing together drop the reports and results of jobs the control has left, and trusted
 * identities are looked up again at every login.
 */
#include "remote/Inet.h"

#include "platform/AppError.h"
#include "platform/Operation.h"
#include "remote/FtpSession.h"
#include "remote/InetLink.h"
#include "remote/JobThread.h"
#include "remote/RemotePath.h"
#include "remote/ServerAddress.h"
#include "remote/TrustStore.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <optional>

// What a worker job hands back. It is copied into the task that the link posts, so the worker
// keeps no reference to it.
struct Inet::Result {
    quint64 job = 0;
    FtpSession::Outcome outcome;
    QString listing;
    QHash<QString, QString> identities;
    QHash<QString, RemoteFacts> facts;
    QByteArray received;
    // The default is the finished state, and run() always sets a final state before posting.
    int finalState = 12;
    bool loggedIn = false; // a login ran in this job and succeeded
    bool loginFailed = false;
    FtpSession::Login login;
    std::optional<QString> movedTo; // the session's directory after a CDUP
};

namespace {

constexpr int kFinishedState = 12;
constexpr int kErrorState = 11;
constexpr int kClosingState = 9;
constexpr int kDisconnectedState = 10;
// How long the worker's states and progress may wait before the control's thread collects them.
constexpr int kCollectInterval = 50; // ms

using RemotePath::holdsControlCharacter;

// The host is lower-cased so that case does not split entries: a host key at "Host" on port 22
// gives "key host 22", the same key as for "host".
QString identityKey(ServerIdentity::Kind kind, const QString& host, int port) {
    return (kind == ServerIdentity::Kind::Certificate ? QStringLiteral("certificate ")
                                                      : QStringLiteral("key ")) +
           host.toLower() + QLatin1Char(' ') + QString::number(port);
}

// Throws before anything is posted or cleared, so a rejected command leaves the control idle and
// its last results unchanged.
void checkArguments(const FtpCommand& command) {
    if (holdsControlCharacter(command.first) || holdsControlCharacter(command.second))
        throw AppError(
            ErrorNumber::InvalidCall,
            QStringLiteral("An argument of the FTP command holds a control character; nothing was sent."));
    using Kind = FtpCommand::Kind;
    // An offset of 0 is allowed, but the length must be at least 1.
    if (command.kind == Kind::ReadRange && (command.offset < 0 || command.length <= 0))
        throw AppError(ErrorNumber::InvalidCall, QStringLiteral("A ranged read needs a length."));
    // Only List, Cdup, Quit and Open may come without a first name; for example, a Delete with an
    // empty name throws.
    const bool needsFirst = command.kind != Kind::List && command.kind != Kind::Cdup &&
                            command.kind != Kind::Quit && command.kind != Kind::Open;
    const bool needsSecond =
        command.kind == Kind::Get || command.kind == Kind::Put || command.kind == Kind::Rename;
    if ((needsFirst && command.first.isEmpty()) || (needsSecond && command.second.isEmpty()))
        throw AppError(ErrorNumber::InvalidCall,
                       QStringLiteral("The FTP command lacks a file or directory name."));
}

} // namespace

// The session's state callback and the progress sink capture the link and the worker-job counter
// by shared pointer, not this. Their reports are tagged with the job that the worker stored last.
Inet::Inet(QObject* parent)
    : QObject(parent), m_operations(new OperationSlot(this)), m_link(std::make_shared<InetLink>(this)),
      m_session(std::make_shared<FtpSession>(
          [link = m_link, job = m_workerJob](int state) { link->state(job->load(), state); })),
      m_worker(std::make_unique<JobThread>()), m_collect(new QTimer(this)) {
    m_collect->setInterval(kCollectInterval);
    connect(m_collect, &QTimer::timeout, this, [this] {
        // The signals emitted by deliver may lead a handler to destroy this control, so the timer
        // is touched only if it is still alive.
        const QPointer<Inet> alive(this);
        deliver(m_link->take());
        // The timer ticks while a command runs and stops at the first tick after the command ends,
        // once the last reports have gone out.
        if (alive && !m_executing)
            m_collect->stop();
    });
    m_session->setProgressSink([link = m_link, job = m_workerJob](qint64 done, qint64 total) {
        link->progress(job->load(), done, total);
    });
}

Inet::~Inet() {
    m_link->detach();
    // The session pointer is moved into the last task, so the control no longer holds it and its
    // release runs on the worker thread.
    m_session->cancel(m_job);
    // The session closes its connection (QUIT) on the worker; a server that never answers cannot
    // hold up the program's exit beyond the limit below.
    m_worker->post([session = std::move(m_session)]() mutable { session.reset(); });
    m_worker->stop(std::chrono::seconds(2));
}

// The next Execute logs in again, and because the directory is empty, finish() takes the new
// login's entry path.
void Inet::forgetSession() {
    m_loggedIn = false;
    m_currentDirectory.clear();
}

void Inet::setRemoteHost(const QString& host) {
    if (host != m_remoteHost) {
        forgetSession();
        // The copied TLS choice and the last seen identity belonged to the old host, so neither
        // carries over to the new one.
        m_copiedTls.reset();
        m_identity.reset();
    }
    m_remoteHost = host;
}

void Inet::setUserName(const QString& name) {
    if (name != m_userName)
        forgetSession();
    m_userName = name;
}

void Inet::setPassword(const QString& password) {
    // A new password only forces a login; the current directory is kept.
    if (password != m_password)
        m_loggedIn = false;
    m_password = password;
}

void Inet::setRemotePort(int port) {
    if (port < 1 || port > 65535)
        throw AppError(ErrorNumber::InvalidCall,
                       QStringLiteral("The port must be a number from 1 to 65535."));
    if (port != m_remotePort) {
        forgetSession();
        // Identities are keyed by host and port, so the one seen on the old port is not expected
        // on the new one.
        m_identity.reset();
    }
    m_remotePort = port;
}

void Inet::setRequestTimeout(int seconds) {
    // A negative value becomes 0, which means no limit.
    m_requestTimeout = qMax(0, seconds);
}

void Inet::Execute(const QString& text) {
    // Checked before parsing, so an empty host reports NoRemoteHost rather than a parse error.
    if (m_remoteHost.trimmed().isEmpty())
        throw AppError(ErrorNumber::NoRemoteHost);
    Execute(FtpCommand::parse(text));
}

void Inet::Execute(const FtpCommand& command) {
    if (m_remoteHost.trimmed().isEmpty())
        throw AppError(ErrorNumber::NoRemoteHost);
    if (m_executing)
        throw AppError(ErrorNumber::StillExecuting, QStringLiteral("Still executing last request"));
    checkArguments(command);

    // The previous command's results are cleared only after every check has passed.
    m_listing.clear();
    m_listingIdentities.clear();
    m_listingFacts.clear();
    m_received.clear();
    m_listingRead = 0;
    m_connectFailed = false;
    m_transferCut = false;
    m_connectCause.clear();
    m_unsettled.reset();
    // QUIT does not set m_executing or start the timer, and it emits closing and disconnected at
    // once, before the worker has closed anything. The new job number makes deliver and finish
    // ignore whatever an earlier job still reports.
    if (command.kind == FtpCommand::Kind::Quit) {
        // Closing never holds the control: the worker closes the connection before it runs the
        // next job, and a connect right after a disconnect is never refused.
        m_loggedIn = false;
        ++m_job;
        m_worker->post(
            [session = m_session, workerJob = m_workerJob, job = m_job, timeout = m_requestTimeout] {
                workerJob->store(job);
                session->beginJob(job, timeout);
                session->close();
            });
        Q_EMIT StateChanged(kClosingState);
        Q_EMIT StateChanged(kDisconnectedState);
        return;
    }
    std::optional<FtpSession::Server> server;
    // loginServer may throw, before startJob, so a bad address leaves the control idle.
    if (!m_loggedIn)
        server = loginServer();
    // The job number must be raised before run(), which captures m_job for the worker.
    startJob();
    run(command, server);
}

void Inet::startJob() {
    m_executing = true;
    ++m_job;
    if (!m_collect->isActive())
        m_collect->start();
}

void Inet::deliver(const std::vector<InetLink::Report>& reports) {
    const QPointer<Inet> alive(this);
    for (const InetLink::Report& report : reports) {
        // A handler may have cancelled the job, started another, or closed the window.
        if (!alive)
            return;
        // States of a job the control has moved on from (after a cancel) are dropped.
        if (report.job != m_job || !m_executing)
            continue;
        // A report with state 0 carries progress rather than a state.
        if (report.state)
            Q_EMIT StateChanged(report.state);
        else
            Q_EMIT Progress(report.done, report.total);
    }
}

FtpSession::Server Inet::loginServer() {
    if (holdsControlCharacter(m_userName) || holdsControlCharacter(m_password))
        throw AppError(
            ErrorNumber::InvalidCall,
            QStringLiteral("The user name or password holds a control character; nothing was sent."));
    auto address = ServerAddress::parse(m_remoteHost, m_remotePort);
    // An Auto scheme, as at a bare host, takes the TLS choice copied by setUpLike: if the copied
    // control's login was encrypted, the copy requires FTPES; if not, it uses plain FTP.
    if (address && address->scheme == ServerScheme::Auto && m_copiedTls)
        address->scheme = *m_copiedTls ? ServerScheme::Ftpes : ServerScheme::Ftp;
    if (!address) {
        // The response fields and ConnectFailed are set before the throw, so a caller can read why
        // nothing was sent.
        m_responseCode = 0;
        m_responseInfo = QStringLiteral("The server address is not valid.");
        m_connectFailed = true;
        m_connectCause = m_responseInfo;
        throw AppError(ErrorNumber::CannotConnect);
    }
    FtpSession::Server server{*address, m_userName, m_password, m_requestTimeout, {}};
    // The identity trusted for the server, read here on the control's thread at every login.
    if (address->scheme != ServerScheme::Ftp) {
        const auto kind =
            address->isSftp() ? ServerIdentity::Kind::HostKey : ServerIdentity::Kind::Certificate;
        // The sources are tried in this order: identities accepted in this run, then the trust
        // store, then the identity the last login saw, if it is of the same kind. With none of
        // them, server.pinned stays empty.
        if (const auto accepted = m_accepted.constFind(identityKey(kind, address->host, address->port));
            accepted != m_accepted.cend())
            server.pinned = *accepted;
        else if (const auto stored = TrustStore::forKind(kind).find(address->host, address->port))
            server.pinned = stored->fingerprint;
        else if (m_identity && m_identity->kind == kind)
            server.pinned = m_identity->fingerprint;
    }
    return server;
}

bool Inet::acceptIdentity(const ServerIdentity& identity, QString* error) {
    // The identity is pinned in memory before the store is written, so it is trusted for this run
    // even when writing fails. forgetSession makes the next command log in with the new pin.
    m_accepted.insert(identityKey(identity.kind, identity.host, identity.port), identity.fingerprint);
    forgetSession();
    TrustStore store = TrustStore::forKind(identity.kind);
    if (store.store(identity))
        return true;
    if (error)
        *error = store.errorString();
    return false;
}

bool Inet::forgetIdentity(const ServerIdentity& identity, QString* error) {
    m_accepted.remove(identityKey(identity.kind, identity.host, identity.port));
    // The last seen identity is dropped as well, so the next login has no fallback pin and asks.
    m_identity.reset();
    forgetSession();
    TrustStore store = TrustStore::forKind(identity.kind);
    if (store.remove(identity.host, identity.port))
        return true;
    if (error)
        *error = store.errorString();
    return false;
}

bool Inet::Encrypted() const {
    // For example, an encryption text of "Not encrypted: the password was sent in clear" gives
    // false even while logged in.
    return m_loggedIn && !m_encryption.isEmpty() && !m_encryption.startsWith(QLatin1String("Not encrypted"));
}

void Inet::adoptTrustedIdentities(const Inet& other) {
    m_accepted.insert(other.m_accepted);
}

void Inet::setUpLike(const Inet& control) {
    // Each setter compares its new value with the old one, so only real changes end this control's
    // session.
    setRemoteHost(control.RemoteHost());
    setRemotePort(control.RemotePort());
    setUserName(control.UserName());
    setPassword(control.Password());
    setRequestTimeout(control.RequestTimeout());
    setAccessType(control.AccessType());
    setProtocol(control.Protocol());
    adoptTrustedIdentities(control);
    // The identity is copied after setRemoteHost, which clears it when the host changes, so the
    // copy expects what the control's login saw.
    m_identity = control.m_identity;
    std::optional<bool> tls;
    // The TLS choice is copied only when the control has logged in and knows its encryption;
    // otherwise it stays unset and the copy negotiates on its own.
    if (control.m_loggedIn && !control.m_encryption.isEmpty())
        tls = control.Encrypted();
    // A different TLS choice changes the scheme that loginServer picks, so the session has to log
    // in again.
    if (tls != m_copiedTls)
        forgetSession();
    m_copiedTls = tls;
}

void Inet::run(const FtpCommand& command, const std::optional<FtpSession::Server>& server) {
    using Kind = FtpCommand::Kind;
    using Operation = std::function<FtpSession::Outcome(FtpSession&, const QString& base, QString*)>;
    // Relative paths are taken from the session's directory, which a login in the same job may
    // only learn on the worker; so the command resolves them there, from `base`.
    const auto remote = [](const QString& base, const QString& path) {
        return RemotePath::resolve(base, path);
    };
    const auto local = [](const QString& path) { return QFileInfo(path).absoluteFilePath(); };

    Operation operation;
    // What a ranged read receives, handed to the result on the worker.
    auto received = std::make_shared<QByteArray>();
    switch (command.kind) {
    case Kind::List:
        operation = [path = command.first, own = command.ownIdentity,
                     remote](FtpSession& session, const QString& base, QString* listing) {
            return session.list(remote(base, path), session.offersMlsd(), own, listing);
        };
        break;
    case Kind::Cdup:
    case Kind::Open:
        // Nothing is sent: paths are always sent whole, so moving up is the control's own business
        // (see finish); opening is the login alone.
        operation = [](FtpSession&, const QString&, QString*) {
            FtpSession::Outcome outcome;
            outcome.ok = true;
            return outcome;
        };
        break;
    case Kind::Get:
        operation = [from = command.first, to = local(command.second), askSize = command.askSize,
                     size = command.size, remote](FtpSession& session, const QString& base, QString*) {
            return session.get(remote(base, from), to, askSize, size);
        };
        break;
    case Kind::Put:
        operation = [from = local(command.first), to = command.second,
                     remote](FtpSession& session, const QString& base, QString*) {
            return session.put(from, remote(base, to));
        };
        break;
    case Kind::Delete:
        operation = [path = command.first, remote](FtpSession& session, const QString& base, QString*) {
            return session.remove(remote(base, path));
        };
        break;
    case Kind::Rename:
        operation = [from = command.first, to = command.second, remote](FtpSession& session,
                                                                        const QString& base, QString*) {
            return session.rename(remote(base, from), remote(base, to));
        };
        break;
    case Kind::Mkdir:
        operation = [path = command.first, remote](FtpSession& session, const QString& base, QString*) {
            return session.makeDirectory(remote(base, path));
        };
        break;
    case Kind::ReadRange:
        operation = [path = command.first, offset = command.offset, length = command.length, received,
                     remote](FtpSession& session, const QString& base, QString*) {
            return session.readRange(remote(base, path), offset, length, received.get());
        };
        break;
    case Kind::Quit:
        break;
    }

    // Every capture is a copy or a shared pointer. base is the directory as it was when the
    // command was posted.
    m_worker->post([session = m_session, link = m_link, job = m_job, workerJob = m_workerJob,
                    timeout = m_requestTimeout, operation, server, base = m_currentDirectory,
                    cdup = command.kind == Kind::Cdup,
                    ranges = command.kind == Kind::ReadRange || command.kind == Kind::Open, received] {
        // Stored first, so that the states the session reports during this job carry its number.
        workerJob->store(job);
        Result result;
        result.job = job;
        QString directory = base;
        if (server) {
            // The login and its command are one job: nothing waits for the login on its own.
            session->beginJob(job, server->timeoutSeconds);
            link->state(job, 1);
            result.login = ranges ? session->loginForRanges(*server) : session->login(*server);
            // A failed login ends the job with state 10 and skips the operation.
            if (!result.login.outcome.ok) {
                result.loginFailed = true;
                result.outcome = result.login.outcome;
                result.finalState = kDisconnectedState;
                link->post([result](Inet& inet) { inet.finish(result); });
                return;
            }
            result.loggedIn = true;
            // With no directory yet, relative paths resolve from the directory that the login
            // reported.
            if (directory.isEmpty())
                directory = result.login.entryPath;
        }
        session->beginJob(job, timeout);
        link->state(job, 5);
        result.outcome = operation(*session, directory, &result.listing);
        // Asked about as at a connect, not reported as the command's error.
        if ((result.login.unsettled = session->refusedIdentity(result.outcome)))
            result.loginFailed = true;
        result.identities = session->takeListingIdentities();
        result.facts = session->takeListingFacts();
        // The buffer is empty for every command except ReadRange.
        result.received = std::move(*received);
        if (result.outcome.ok)
            link->state(job, 8);
        if (result.outcome.ok && cdup)
            result.movedTo = RemotePath::resolve(directory, QStringLiteral(".."));
        // Success gives 12, a cancel or a login failure gives 10, and any other failure gives 11.
        result.finalState = result.outcome.ok                                ? kFinishedState
                            : result.outcome.cancelled || result.loginFailed ? kDisconnectedState
                                                                             : kErrorState;
        link->post([result](Inet& inet) { inet.finish(result); });
    });
}

void Inet::finish(const Result& result) {
    // The late end of a job that was cancelled: the control has moved on.
    if (result.job != m_job || !m_executing)
        return;
    const FtpSession::Outcome& outcome = result.outcome;
    // Assigned on every finish, so an empty value clears an earlier refusal.
    m_unsettled = result.login.unsettled;
    // The session fields change only when this job itself logged in; a job that reused the session
    // keeps the earlier ones.
    if (result.loggedIn) {
        m_loggedIn = true;
        m_encryption = result.login.encryption;
        m_identity = result.login.identity;
        if (m_currentDirectory.isEmpty())
            m_currentDirectory = result.login.entryPath;
    }
    m_connectFailed = result.loginFailed;
    // Only a failure that was neither a cancel nor a login failure counts as cut.
    m_transferCut = !outcome.ok && !outcome.cancelled && !result.loginFailed && outcome.cut;
    m_connectCause = result.loginFailed ? outcome.cause : QString();
    if (result.movedTo)
        m_currentDirectory = *result.movedTo;
    m_responseCode = outcome.code;
    m_responseInfo = outcome.info;
    m_listing = result.listing;
    m_listingIdentities = result.identities;
    m_listingFacts = result.facts;
    m_received = result.received;
    // Reading starts over at the new listing's first character.
    m_listingRead = 0;
    // A cancel closes the connection; so do time-outs and drops: the next command logs in again.
    if (outcome.cancelled || outcome.sessionLost)
        m_loggedIn = false;
    // Cleared before the state goes out, so that a wait on StillExecuting ends with this event.
    m_executing = false;
    Q_EMIT StateChanged(result.finalState);
}

QString Inet::GetChunk(int maxChars) {
    // Worked example: a listing of 10 units with maxChars 4 is returned as 4, 4 and 2 units, and
    // then as "".
    const qsizetype left = m_listing.size() - m_listingRead;
    if (maxChars <= 0 || left <= 0)
        return {};
    qsizetype size = qMin<qsizetype>(maxChars, left);
    // Never split a character that takes two UTF-16 units.
    if (size < left && size > 1 && m_listing[m_listingRead + size - 1].isHighSurrogate())
        --size;
    const QString piece = m_listing.mid(m_listingRead, size);
    m_listingRead += size;
    return piece;
}

void Inet::Cancel() {
    if (!m_executing)
        return;
    // The control is free at once; the worker stops the job in the background and drops its
    // late states and result.
    m_session->cancel(m_job);
    // m_job is not raised here, but with m_executing false, deliver and finish drop this job's
    // late reports and result. The next Execute's new number keeps them out after that.
    m_executing = false;
    // The session's connection is being closed, so the next command has to log in again.
    m_loggedIn = false;
    m_listing.clear();
    m_listingIdentities.clear();
    m_listingFacts.clear();
    m_received.clear();
    m_listingRead = 0;
    m_responseCode = 0;
    m_responseInfo = QStringLiteral("Cancelled");
    m_transferCut = false;
    Q_EMIT StateChanged(kDisconnectedState);
}
