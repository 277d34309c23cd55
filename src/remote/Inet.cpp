#include "remote/Inet.h"

#include "platform/AppError.h"
#include "platform/Wait.h"
#include "remote/FtpSession.h"
#include "remote/JobThread.h"
#include "remote/RemotePath.h"
#include "remote/ServerAddress.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <mutex>

// Carries calls from the worker thread to the control's own thread, as queued calls; forgets the
// control when it is destroyed, so that a late call reaches nothing.
class InetLink {
public:
    explicit InetLink(Inet* owner) : m_owner(owner) {}

    void post(std::function<void(Inet&)> call) {
        std::lock_guard lock(m_mutex);
        if (!m_owner)
            return;
        Inet* owner = m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, call = std::move(call)] { call(*owner); }, Qt::QueuedConnection);
    }

    void state(int state) {
        post([state](Inet& inet) { Q_EMIT inet.StateChanged(state); });
    }

    void detach() {
        std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }

private:
    std::mutex m_mutex;
    Inet* m_owner;
};

struct Inet::Result {
    FtpSession::Outcome outcome;
    QString listing;
    int finalState = 12;
};

namespace {

constexpr int kFinishedState = 12;
constexpr int kErrorState = 11;
constexpr int kClosingState = 9;
constexpr int kDisconnectedState = 10;

// A line break would end an FTP command early and start another one.
bool holdsControlCharacter(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

void checkArguments(const FtpCommand& command) {
    if (holdsControlCharacter(command.first) || holdsControlCharacter(command.second))
        throw AppError(
            ErrorNumber::InvalidCall,
            QStringLiteral("An argument of the FTP command holds a control character; nothing was sent."));
    using Kind = FtpCommand::Kind;
    const bool needsFirst =
        command.kind != Kind::List && command.kind != Kind::Cdup && command.kind != Kind::Quit;
    const bool needsSecond =
        command.kind == Kind::Get || command.kind == Kind::Put || command.kind == Kind::Rename;
    if ((needsFirst && command.first.isEmpty()) || (needsSecond && command.second.isEmpty()))
        throw AppError(ErrorNumber::InvalidCall,
                       QStringLiteral("The FTP command lacks a file or directory name."));
}

} // namespace

Inet::Inet(QObject* parent)
    : QObject(parent), m_link(std::make_shared<InetLink>(this)),
      m_session(std::make_shared<FtpSession>([link = m_link](int state) { link->state(state); })),
      m_worker(std::make_unique<JobThread>()) {}

Inet::~Inet() {
    m_link->detach();
    if (m_executing)
        m_session->cancel(m_job);
    // The session closes its connection (QUIT) on the worker; a server that never answers cannot
    // hold up the program's exit beyond the limit below.
    m_worker->post([session = std::move(m_session)]() mutable { session.reset(); });
    m_worker->stop(std::chrono::seconds(2));
}

void Inet::forgetSession() {
    m_loggedIn = false;
    m_currentDirectory.clear();
}

void Inet::setRemoteHost(const QString& host) {
    if (host != m_remoteHost)
        forgetSession();
    m_remoteHost = host;
}

void Inet::setUserName(const QString& name) {
    if (name != m_userName)
        forgetSession();
    m_userName = name;
}

void Inet::setPassword(const QString& password) {
    if (password != m_password)
        m_loggedIn = false;
    m_password = password;
}

void Inet::setRemotePort(int port) {
    if (port < 1 || port > 65535)
        throw AppError(ErrorNumber::InvalidCall,
                       QStringLiteral("The port must be a number from 1 to 65535."));
    if (port != m_remotePort)
        forgetSession();
    m_remotePort = port;
}

void Inet::setRequestTimeout(int seconds) {
    m_requestTimeout = qMax(0, seconds);
}

void Inet::Execute(const QString& text) {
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

    m_listing.clear();
    m_listingRead = 0;
    m_executing = true;
    ++m_job;
    if (command.kind == FtpCommand::Kind::Quit) {
        m_loggedIn = false;
        m_worker->post([session = m_session, link = m_link, job = m_job, timeout = m_requestTimeout] {
            session->beginJob(job, timeout);
            link->state(kClosingState);
            session->close();
            Result result;
            result.outcome.ok = true;
            result.finalState = kDisconnectedState;
            link->post([result](Inet& inet) { inet.finish(result); });
        });
        return;
    }
    if (!m_loggedIn)
        logIn();
    run(command);
}

void Inet::logIn() {
    if (holdsControlCharacter(m_userName) || holdsControlCharacter(m_password)) {
        m_executing = false;
        throw AppError(
            ErrorNumber::InvalidCall,
            QStringLiteral("The user name or password holds a control character; nothing was sent."));
    }
    const auto address = ServerAddress::parse(m_remoteHost, m_remotePort);
    if (!address) {
        m_executing = false;
        m_responseCode = 0;
        m_responseInfo = QStringLiteral("The server address is not valid.");
        throw AppError(ErrorNumber::CannotConnect);
    }
    const FtpSession::Server server{*address, m_userName, m_password, m_requestTimeout};
    auto login = std::make_shared<FtpSession::Login>();
    m_loginPending = true;
    m_worker->post([session = m_session, link = m_link, job = m_job, server, login] {
        session->beginJob(job, server.timeoutSeconds);
        link->state(1);
        *login = session->login(server);
        link->post([](Inet& inet) { inet.m_loginPending = false; });
    });
    QPointer<Inet> self(this);
    Wait::whileTrue([&] { return self && self->m_loginPending; });
    if (!self)
        throw AppError(ErrorNumber::CannotConnect);

    m_responseCode = login->outcome.code;
    m_responseInfo = login->outcome.info;
    if (!login->outcome.ok) {
        m_executing = false;
        Q_EMIT StateChanged(kDisconnectedState);
        throw AppError(ErrorNumber::CannotConnect);
    }
    m_loggedIn = true;
    m_mlsd = login->mlsd;
    if (m_currentDirectory.isEmpty())
        m_currentDirectory = login->entryPath;
}

void Inet::run(const FtpCommand& command) {
    using Kind = FtpCommand::Kind;
    using Operation = std::function<FtpSession::Outcome(FtpSession&, QString*)>;
    const auto remote = [this](const QString& path) { return RemotePath::resolve(m_currentDirectory, path); };
    const auto local = [](const QString& path) { return QFileInfo(path).absoluteFilePath(); };

    Operation operation;
    switch (command.kind) {
    case Kind::List:
        operation = [dir = remote(command.first), mlsd = m_mlsd](FtpSession& session, QString* listing) {
            return session.list(dir, mlsd, listing);
        };
        break;
    case Kind::Cdup:
        // Paths are always sent whole, so moving up is the control's own business.
        m_currentDirectory = remote(QStringLiteral(".."));
        operation = [](FtpSession&, QString*) {
            FtpSession::Outcome outcome;
            outcome.ok = true;
            return outcome;
        };
        break;
    case Kind::Get:
        operation = [from = remote(command.first), to = local(command.second)](
                        FtpSession& session, QString*) { return session.get(from, to); };
        break;
    case Kind::Put:
        operation = [from = local(command.first), to = remote(command.second)](
                        FtpSession& session, QString*) { return session.put(from, to); };
        break;
    case Kind::Delete:
        operation = [path = remote(command.first)](FtpSession& session, QString*) {
            return session.remove(path);
        };
        break;
    case Kind::Rename:
        operation = [from = remote(command.first), to = remote(command.second)](
                        FtpSession& session, QString*) { return session.rename(from, to); };
        break;
    case Kind::Mkdir:
        operation = [path = remote(command.first)](FtpSession& session, QString*) {
            return session.makeDirectory(path);
        };
        break;
    case Kind::Quit:
        break;
    }

    m_worker->post([session = m_session, link = m_link, job = m_job, timeout = m_requestTimeout, operation] {
        session->beginJob(job, timeout);
        link->state(5);
        Result result;
        result.outcome = operation(*session, &result.listing);
        if (result.outcome.ok)
            link->state(8);
        result.finalState = result.outcome.ok          ? kFinishedState
                            : result.outcome.cancelled ? kDisconnectedState
                                                       : kErrorState;
        link->post([result](Inet& inet) { inet.finish(result); });
    });
}

void Inet::finish(const Result& result) {
    const FtpSession::Outcome& outcome = result.outcome;
    m_responseCode = outcome.code;
    m_responseInfo = outcome.info;
    m_listing = result.listing;
    m_listingRead = 0;
    // A cancel closes the connection; so do time-outs and drops: the next command logs in again.
    if (outcome.cancelled || outcome.sessionLost)
        m_loggedIn = false;
    // Cleared before the state goes out, so that a wait on StillExecuting ends with this event.
    m_executing = false;
    Q_EMIT StateChanged(result.finalState);
}

QString Inet::GetChunk(int maxChars) {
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
    if (m_executing)
        m_session->cancel(m_job);
}
