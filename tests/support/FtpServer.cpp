/*
 * Starts and stops a real FTP server for tests, each serving a fresh temporary root. It runs
 * either a Python script built on pyftpdlib or vsftpd with a generated configuration under a
 * dedicated local account, and afterwards reads back what the server logged. `start` checks
 * availability, fills in a certificate when TLS is asked for, creates the base directory and root,
 * then hands off to the starter for the chosen kind; a failure leaves its reason in a shared
 * lastError. The script reports on standard output with prefixed lines gathered in m_output, while
 * vsftpd is read through its log file, so the query methods branch on the kind.
 */
#include "FtpServer.h"

#include "ServerSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char* const kPython = "/usr/bin/python3"; // Debian's, where pyftpdlib is installed
const char* const kVsftpd = "/usr/sbin/vsftpd";
const char* const kVsftpdUser = "corvalaftp";
const char* const kPassword = "corvala-test-pw";
// Time allowed for a server to announce its port or send its greeting; both starters use it.
constexpr int kStartSeconds = 15;

QString g_lastError;

// Input goes to the tool's standard input, and the channel is then closed so the tool sees end of
// input. Success needs a normal exit with code 0 within 30 seconds.
bool runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted())
        return false;
    tool.write(input);
    tool.closeWriteChannel();
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The exclusive flock makes concurrent test programs take turns, and closing the descriptor
// releases it. The account is created only when getpwnam does not find it; chpasswd reads
// "user:password" lines from standard input.
bool ensureVsftpdAccount(QString* error) {
    // Test programs run in parallel: one of them creates the account, the others wait on the lock.
    const int lock = ::open("/tmp/corvala-ftp-account.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        *error = QStringLiteral("cannot lock /tmp/corvala-ftp-account.lock");
        if (lock >= 0)
            ::close(lock);
        return false;
    }
    bool ok = true;
    if (!getpwnam(kVsftpdUser)) {
        // Home "/" so that vsftpd can enter it before moving to the served root.
        ok = runTool(QStringLiteral("/usr/sbin/useradd"),
                     {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                      QStringLiteral("--home-dir"), QStringLiteral("/"), QStringLiteral("--shell"),
                      QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(kVsftpdUser)}) &&
             runTool(QStringLiteral("/usr/sbin/chpasswd"), {},
                     QByteArray(kVsftpdUser) + ':' + kPassword + '\n');
        if (!ok)
            *error = QStringLiteral("cannot create the account %1").arg(QString::fromLatin1(kVsftpdUser));
    }
    ::close(lock);
    return ok;
}

QString scriptPath() {
    return QStringLiteral(CORVALA_FTPSERVER_SCRIPT);
}

QString hostileScriptPath() {
    return QStringLiteral(CORVALA_HOSTILEFTP_SCRIPT);
}

} // namespace

QString FtpServer::lastError() {
    return g_lastError;
}

QString FtpServer::kindName(Kind kind) {
    return kind == Kind::Pyftpdlib ? QStringLiteral("pyftpdlib") : QStringLiteral("vsftpd");
}

// The pyftpdlib probe runs once per process, because the function-local static caches its answer,
// a failure included. The vsftpd checks run on every call: the binary must exist and the effective
// user must be root.
QString FtpServer::unavailableReason(Kind kind) {
    if (kind == Kind::Pyftpdlib) {
        static const QString reason = [] {
            QProcess probe;
            probe.start(QString::fromLatin1(kPython),
                        {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
            if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
                return QStringLiteral("python3-pyftpdlib is not installed");
            return QString();
        }();
        return reason;
    }
    if (!QFileInfo::exists(QString::fromLatin1(kVsftpd)))
        return QStringLiteral("vsftpd is not installed");
    if (::geteuid() != 0)
        return QStringLiteral("vsftpd needs root to log in a local account");
    return {};
}

FtpServer::FtpServer(Kind kind, const Options& options)
    : m_kind(kind), m_options(options), m_base(QDir::tempPath() + QStringLiteral("/corvala-ftp-XXXXXX")) {}

std::unique_ptr<FtpServer> FtpServer::start(Kind kind, const Options& options) {
    if (const QString why = unavailableReason(kind); !why.isEmpty()) {
        g_lastError = QStringLiteral("unavailable: ") + why;
        return nullptr;
    }
    Options settings = options;
    // TLS without a valid certificate gets a self-signed one, and start fails if none can be made.
    if (settings.tls != Options::Tls::None && !settings.certificate.isValid()) {
        settings.certificate = TestCertificates::selfSigned();
        if (!settings.certificate.isValid()) {
            g_lastError = QStringLiteral("no test certificate: ") + TestCertificates::lastError();
            return nullptr;
        }
    }
    // This check comes after the certificate step, so pyftpdlib with implicit TLS is refused only
    // once a certificate exists.
    if (settings.tls == Options::Tls::Implicit && kind != Kind::Vsftpd) {
        g_lastError = QStringLiteral("only vsftpd speaks TLS from the first byte");
        return nullptr;
    }
    std::unique_ptr<FtpServer> server(new FtpServer(kind, settings));
    QString error;
    // m_base was built from a template ending in XXXXXX; isValid is false when the directory could
    // not be created.
    if (!server->m_base.isValid()) {
        g_lastError = QStringLiteral("cannot make a temporary directory");
        return nullptr;
    }
    // The account vsftpd switches to must be able to reach the root.
    QFile::setPermissions(server->m_base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther);
    // The root is the base directory's canonical path plus "/root"; path() and the servers'
    // settings all derive from it.
    server->m_root = QFileInfo(server->m_base.path()).canonicalFilePath() + QStringLiteral("/root");
    QDir().mkpath(server->m_root);
    // The login directory is created inside the root before the server starts, so the server can
    // change into it at login.
    if (!options.loginDirectory.isEmpty())
        QDir().mkpath(server->path(options.loginDirectory));
    const bool started =
        kind == Kind::Pyftpdlib ? server->startPyftpdlib(&error) : server->startVsftpd(&error);
    if (!started) {
        g_lastError = kindName(kind) + QStringLiteral(" did not start: ") + error;
        return nullptr;
    }
    return server;
}

bool FtpServer::startPyftpdlib(QString* error) {
    m_user = QStringLiteral("corvala");
    m_password = QString::fromLatin1(kPassword);
    m_process = std::make_unique<QProcess>();
    m_process->setStandardErrorFile(m_base.filePath(QStringLiteral("pyftpdlib.log")));
    // A test that dies takes its server with it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // A non-empty hostileCase runs a different script and passes the case name to it with --case.
    const bool hostile = !m_options.hostileCase.isEmpty();
    QStringList script =
        hostile ? QStringList{hostileScriptPath(), QStringLiteral("--case"), m_options.hostileCase}
                : QStringList{scriptPath()};
    // Certificate, key and command logging are passed only when TLS is asked for; --tls-required
    // is added on top of that.
    if (m_options.tls != Options::Tls::None) {
        script << QStringLiteral("--certfile") << m_options.certificate.certificate
               << QStringLiteral("--keyfile") << m_options.certificate.key
               << QStringLiteral("--log-commands");
        if (m_options.tlsRequired)
            script << QStringLiteral("--tls-required");
    }
    if (m_options.port > 0)
        script << QStringLiteral("--port") << QString::number(m_options.port);
    // Numeric settings are always passed, zeros included, while the optional flags appear only
    // when set or positive. The login directory gets a leading '/', so an empty one becomes "/".
    m_process->start(
        QString::fromLatin1(kPython),
        script +
            QStringList{QStringLiteral("--root"), m_root, QStringLiteral("--user"), m_user,
                        QStringLiteral("--password"), m_password, QStringLiteral("--throttle"),
                        QString::number(m_options.throttleBytesPerSecond), QStringLiteral("--idle-timeout"),
                        QString::number(m_options.idleTimeoutSeconds), QStringLiteral("--stall-after"),
                        QString::number(m_options.stallAfterBytes), QStringLiteral("--login-dir"),
                        QLatin1Char('/') + m_options.loginDirectory, QStringLiteral("--delay"),
                        QString::number(m_options.replyDelayMs)} +
            (m_options.logLines ? QStringList{QStringLiteral("--log-lines")} : QStringList{}) +
            (m_options.cutAfterBytes > 0
                 ? QStringList{QStringLiteral("--cut-after"), QString::number(m_options.cutAfterBytes)}
                 : QStringList{}) +
            (m_options.cutEvery > 0
                 ? QStringList{QStringLiteral("--cut-every"), QString::number(m_options.cutEvery)}
                 : QStringList{}) +
            (m_options.refuseRest ? QStringList{QStringLiteral("--refuse-rest")} : QStringList{}) +
            (m_options.maxSessions > 0
                 ? QStringList{QStringLiteral("--max-sessions"), QString::number(m_options.maxSessions)}
                 : QStringList{}));
    // The script names its port once it listens.
    QDeadlineTimer deadline(kStartSeconds * 1000);
    while (!deadline.hasExpired()) {
        if (!m_process->waitForReadyRead(int(deadline.remainingTime())))
            break;
        m_output += m_process->readAllStandardOutput();
        // For example, output "PORT 40123\n" gives at 0 and end 10, and mid(5, 5) yields "40123".
        // Until a newline follows the prefix, end is not past at, and reading goes on.
        const qsizetype at = m_output.indexOf("PORT ");
        const qsizetype end = at < 0 ? -1 : m_output.indexOf('\n', at);
        if (end > at) {
            m_port = m_output.mid(at + 5, end - at - 5).trimmed().toInt();
            return m_port > 0;
        }
    }
    // On timeout or early exit, the last 2000 bytes of the script's standard error become the
    // error text.
    QFile log(m_base.filePath(QStringLiteral("pyftpdlib.log")));
    log.open(QIODevice::ReadOnly);
    *error = QString::fromLocal8Bit(log.readAll().right(2000));
    return false;
}

bool FtpServer::startVsftpd(QString* error) {
    if (!ensureVsftpdAccount(error))
        return false;
    // The account is looked up again after creation, and grantAccess must let its uid reach the
    // root.
    const passwd* account = getpwnam(kVsftpdUser);
    if (!account || !ServerSupport::grantAccess(m_root, account->pw_uid)) {
        *error = QStringLiteral("cannot give %1 access to %2").arg(QString::fromLatin1(kVsftpdUser), m_root);
        return false;
    }
    m_user = QString::fromLatin1(kVsftpdUser);
    m_password = QString::fromLatin1(kPassword);
    const QString empty = m_base.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    const QString configPath = m_base.filePath(QStringLiteral("vsftpd.conf"));

    // A taken port makes vsftpd exit at once; another port is tried then.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // With a fixed port in the options, every attempt uses that same port; only a port from
        // freePort changes between attempts.
        m_port = m_options.port > 0 ? m_options.port : ServerSupport::freePort();
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = config.errorString();
            return false;
        }
        // Zero or a negative value falls back to 300 seconds.
        const int idle = m_options.idleTimeoutSeconds > 0 ? m_options.idleTimeoutSeconds : 300;
        // The PAM service is one that does not exist, so PAM's "other" rules apply: a plain password
        // check, without the shell test of vsftpd's own rules (the account has no login shell).
        config.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\n"
                                    "background=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
                                    "local_umask=022\nchroot_local_user=YES\nallow_writeable_chroot=YES\n"
                                    "local_root=%2\npam_service_name=corvala-test-ftp\nseccomp_sandbox=NO\n"
                                    "isolate=NO\nisolate_network=NO\nsecure_chroot_dir=%3\n"
                                    "connect_from_port_20=NO\nxferlog_enable=YES\nlog_ftp_protocol=YES\n"
                                    "vsftpd_log_file=%4\nsyslog_enable=NO\nidle_session_timeout=%5\n"
                                    "delay_failed_login=0\nutf8_filesystem=YES\ndirmessage_enable=NO\n"
                                    "local_max_rate=%6\n")
                         .arg(m_port)
                         .arg(m_root, empty, m_base.filePath(QStringLiteral("vsftpd.log")))
                         .arg(idle)
                         .arg(m_options.throttleBytesPerSecond)
                         .toUtf8());
        if (m_options.tls != Options::Tls::None) {
            // vsftpd's own cipher default is one OpenSSL 3 no longer offers; its default session
            // reuse check fails every data connection under TLS 1.3.
            const bool required = m_options.tlsRequired || m_options.tls == Options::Tls::Implicit;
            // The multi-argument arg fills every %3, so both force_ settings get the same YES or
            // NO.
            config.write(QStringLiteral("ssl_enable=YES\nrsa_cert_file=%1\nrsa_private_key_file=%2\n"
                                        "ssl_ciphers=HIGH\nrequire_ssl_reuse=NO\nssl_tlsv1=YES\n"
                                        "force_local_logins_ssl=%3\nforce_local_data_ssl=%3\n"
                                        "implicit_ssl=%4\n")
                             .arg(m_options.certificate.certificate, m_options.certificate.key,
                                  required ? QStringLiteral("YES") : QStringLiteral("NO"),
                                  m_options.tls == Options::Tls::Implicit ? QStringLiteral("YES")
                                                                          : QStringLiteral("NO"))
                             .toUtf8());
        }
        config.close();
        // A fresh QProcess for each attempt; a failed wait has already discarded the previous one.
        m_process = std::make_unique<QProcess>();
        m_process->setStandardOutputFile(m_base.filePath(QStringLiteral("vsftpd.out")));
        // Standard output and standard error share vsftpd.out, with standard error appending, so
        // the failure message further down shows both.
        m_process->setStandardErrorFile(m_base.filePath(QStringLiteral("vsftpd.out")), QIODevice::Append);
        // A process group of its own, so that its session processes stop with it; and it stops when
        // the test dies.
        m_process->setChildProcessModifier([] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
        m_process->start(QString::fromLatin1(kVsftpd), {configPath});
        if (waitUntilAccepting(error))
            return true;
    }
    return false;
}

bool FtpServer::waitUntilAccepting(QString* error) {
    QDeadlineTimer deadline(kStartSeconds * 1000);
    // The loop ends when the process has exited, when the port greets, or when the deadline
    // passes.
    while (!deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning)
            break;
        // With TLS from the first byte, a server that accepts a connection is ready.
        if (ServerSupport::greets(m_port, m_options.tls == Options::Tls::Implicit ? "" : "220"))
            return true;
        // Waits on the server process: returns early when it ends.
        m_process->waitForFinished(50);
    }
    QFile out(m_base.filePath(QStringLiteral("vsftpd.out")));
    out.open(QIODevice::ReadOnly);
    *error =
        QStringLiteral("no greeting on port %1; %2").arg(m_port).arg(QString::fromLocal8Bit(out.readAll()));
    // Destroying the QProcess kills a server that is still running before the next attempt or the
    // return.
    m_process.reset();
    return false;
}

// Nothing to stop when the server was never started or has already exited.
FtpServer::~FtpServer() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_process->processId();
    // A negative pid addresses the process group; setsid in the child made the server a group
    // leader whose group id equals its pid.
    if (m_kind == Kind::Vsftpd && pid > 0)
        ::kill(-pid_t(pid), SIGTERM); // the group: listener and session processes
    else
        m_process->terminate();
    // If the server has not ended after five seconds, the group and the process are killed
    // outright.
    if (!m_process->waitForFinished(5000)) {
        if (m_kind == Kind::Vsftpd && pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString FtpServer::path(const QString& relative) const {
    // An empty relative path means the root itself.
    return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative;
}

// Missing parent directories are created first. If the file cannot be opened nothing is written,
// but the path is still returned.
QString FtpServer::writeFile(const QString& relative, const QByteArray& content) const {
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(content);
    return file;
}

QByteArray FtpServer::readFile(const QString& relative) const {
    QFile in(path(relative));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QString FtpServer::makeDir(const QString& relative) const {
    const QString dir = path(relative);
    QDir().mkpath(dir);
    return dir;
}

QList<QByteArray> FtpServer::receivedCommands() const {
    if (m_kind == Kind::Vsftpd) {
        // log_ftp_protocol: ... FTP command: Client "127.0.0.1", "USER corvalaftp"
        QFile log(m_base.filePath(QStringLiteral("vsftpd.log")));
        QList<QByteArray> commands;
        if (!log.open(QIODevice::ReadOnly))
            return commands;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const qsizetype at = line.indexOf("FTP command: Client ");
            const qsizetype open = at < 0 ? -1 : line.indexOf("\", \"", at);
            if (open > 0 && line.endsWith('"'))
                commands.append(line.mid(open + 4, line.size() - open - 5));
        }
        return commands;
    }
    // The script prints each received command as a "CMD " line.
    m_output += m_process->readAllStandardOutput();
    QList<QByteArray> commands;
    for (const QByteArray& line : m_output.split('\n')) {
        if (line.startsWith("CMD "))
            commands.append(line.mid(4));
    }
    return commands;
}

// Each USER command counts as one login attempt, whether or not it succeeded.
int FtpServer::logins() const {
    const QList<QByteArray> commands = receivedCommands();
    return int(std::count_if(commands.cbegin(), commands.cend(),
                             [](const QByteArray& command) { return command.startsWith("USER"); }));
}

// vsftpd logs no "LINE " output, so its command log stands in for the received lines.
QStringList FtpServer::receivedLines() const {
    if (m_kind == Kind::Vsftpd) {
        QStringList lines;
        for (const QByteArray& command : receivedCommands())
            lines.append(QString::fromUtf8(command));
        return lines;
    }
    QStringList lines;
    for (const auto& [session, line] : loggedLines())
        lines.append(line);
    return lines;
}

QList<QPair<int, QString>> FtpServer::loggedLines() const {
    m_output += m_process->readAllStandardOutput();
    QList<QPair<int, QString>> lines;
    // "LINE <session> <line>"
    for (const QByteArray& line : m_output.split('\n')) {
        if (!line.startsWith("LINE "))
            continue;
        const qsizetype space = line.indexOf(' ', 5);
        if (space > 5)
            lines.append({line.mid(5, space - 5).toInt(), QString::fromUtf8(line.mid(space + 1)).trimmed()});
    }
    return lines;
}

QList<QStringList> FtpServer::receivedLinesBySession() const {
    QList<QStringList> sessions;
    for (const auto& [session, line] : loggedLines()) {
        // The list grows until the session's index exists, so a session with no lines of its own
        // still has an empty entry.
        while (sessions.size() <= session)
            sessions.append(QStringList());
        sessions[session].append(line);
    }
    return sessions;
}

QList<qint64> FtpServer::sentCounts() const {
    m_output += m_process->readAllStandardOutput();
    QList<qint64> counts;
    for (const QByteArray& line : m_output.split('\n')) {
        // Each "SENT " line contributes one count, in the order the script printed them.
        if (line.startsWith("SENT "))
            counts.append(line.mid(5).trimmed().toLongLong());
    }
    return counts;
}

int FtpServer::uploadsEnded() const {
    if (m_kind == Kind::Pyftpdlib) {
        m_output += m_process->readAllStandardOutput();
        return int(m_output.count("UPLOAD-ENDED"));
    }
    QFile log(m_base.filePath(QStringLiteral("vsftpd.log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = log.readAll();
    // Both finished and failed uploads in vsftpd's transfer log count as ended.
    return int(text.count("] OK UPLOAD: ") + text.count("] FAIL UPLOAD: "));
}

int FtpServer::transfersBrokenOff() const {
    // Only the script reports broken-off transfers; for vsftpd the count is always 0.
    if (m_kind != Kind::Pyftpdlib)
        return 0;
    m_output += m_process->readAllStandardOutput();
    return int(m_output.count("CUT-426"));
}

int FtpServer::idleTimeouts() const {
    if (m_kind == Kind::Pyftpdlib) {
        m_output += m_process->readAllStandardOutput();
        return int(m_output.count("IDLE-TIMEOUT"));
    }
    QFile log(m_base.filePath(QStringLiteral("vsftpd.log")));
    // vsftpd's protocol log records each timeout reply quoted, and those quoted replies are what
    // is counted.
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("\"421 Timeout.\"")) : 0;
}

// A process that is still starting does not count as running.
bool FtpServer::isRunning() const {
    return m_process && m_process->state() == QProcess::Running;
}
