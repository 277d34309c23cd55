/*
 * Runs a real OpenSSH server for SFTP tests on a loopback port, under an account that exists only
 * inside the server's own mount namespace. start() first checks the tools, root and namespace
 * support, then prepare() writes the account's home, passwd, shadow and key files below a
 * temporary directory. makeHostKey() makes the host key, and run() writes sshd_config and launches
 * sshd through unshare until it greets on a free port. stop() and the destructor end the server
 * and the agent; the accessors read the files and logs the server leaves behind.
 */
#include "SshServer.h"

#include "ServerSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char* const kSshd = "/usr/sbin/sshd";
const char* const kKeygen = "/usr/bin/ssh-keygen";
const char* const kAgent = "/usr/bin/ssh-agent";
const char* const kSftpServer = "/usr/lib/openssh/sftp-server";
const char* const kAdd = "/usr/bin/ssh-add";
const char* const kUnshare = "/usr/bin/unshare";
// The account's name; it goes into the passwd and shadow lines and into AllowUsers, so no other
// account may log in.
const char* const kUser = "corvalasftp";
// The account's numbers exist only in the server's own passwd file.
constexpr uid_t kUid = 47911;
// The group in the account's passwd line; no group file is replaced.
constexpr gid_t kGid = 65534;
// How long run() waits for the greeting and startAgent() waits for the agent's socket.
constexpr int kStartSeconds = 15;

// The reason the last start() or replaceHostKey() failed; every server in the program shares it,
// and a later success leaves it as it was.
QString g_lastError;

// Succeeds only when the tool starts, finishes within 30 s, and exits normally with code 0;
// standard output is read only when the caller asks for it.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForStarted() || !tool.waitForFinished(30000))
        return false;
    if (output)
        *output = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Fails on a short write; the permissions are set after close(), so the file's final mode replaces
// whatever mode it was created with.
bool writeText(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

QString randomPassword() {
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 20; ++i)
        password += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return password + QStringLiteral(" pw"); // a space, as passwords may hold
}

} // namespace

QString SshServer::lastError() {
    return g_lastError;
}

// The checks run from cheapest to dearest: missing tools first, then the effective uid, and only
// then a real unshare.
QString SshServer::unavailableReason() {
    for (const char* tool : {kSshd, kKeygen, kAgent, kUnshare, kSftpServer}) {
        if (!QFileInfo::exists(QString::fromLatin1(tool)))
            return QStringLiteral("%1 is not installed (openssh-server, openssh-client)").arg(tool);
    }
    if (::geteuid() != 0)
        return QStringLiteral("the SFTP server needs root for an account of its own");
    // The namespace probe runs at most once per program, because the static keeps its verdict,
    // whether that is an empty string or a reason.
    static const QString namespaces = [] {
        return runTool(QString::fromLatin1(kUnshare),
                       {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                        QStringLiteral("/bin/true")})
                   ? QString()
                   : QStringLiteral("no mount namespace may be made here");
    }();
    return namespaces;
}

// QTemporaryDir fills in the XXXXXX and makes the directory at once; prepare() checks isValid(),
// and the directory is removed when the server is destroyed.
SshServer::SshServer() : m_base(QDir::tempPath() + QStringLiteral("/corvala-sftp-XXXXXX")) {}

// The account files and the host key are made once; only run() is retried, each time with a new
// port, so 5 clashes in a row end in failure.
std::unique_ptr<SshServer> SshServer::start() {
    if (const QString why = unavailableReason(); !why.isEmpty()) {
        g_lastError = QStringLiteral("unavailable: ") + why;
        return nullptr;
    }
    std::unique_ptr<SshServer> server(new SshServer);
    QString error;
    if (!server->prepare(&error) || !server->makeHostKey(&error)) {
        g_lastError = QStringLiteral("sshd could not be set up: ") + error;
        return nullptr;
    }
    // A port taken between the probe and sshd's bind: another one is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        server->m_port = ServerSupport::freePort();
        if (server->run(&error))
            return server;
    }
    g_lastError = QStringLiteral("sshd did not start: ") + error;
    return nullptr;
}

QString SshServer::user() const {
    return QString::fromLatin1(kUser);
}

bool SshServer::prepare(QString* error) {
    if (!m_base.isValid()) {
        *error = QStringLiteral("cannot make a temporary directory");
        return false;
    }
    // Symlinks are resolved here so the paths written into passwd and sshd_config are the ones the
    // server resolves.
    const QString base = QFileInfo(m_base.path()).canonicalFilePath();
    // The account must reach its home below the base.
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
    m_root = base + QStringLiteral("/home");
    const QString sftpLogs = base + QStringLiteral("/sftp");
    // The home holds the files the tests put there, and sftp receives the log that the account's
    // own sftp-server appends to; both need the account's access, including for files created
    // later.
    for (const QString& dir : {m_root, sftpLogs}) {
        QDir().mkpath(dir);
        if (!ServerSupport::grantAccess(dir, kUid)) {
            *error = QStringLiteral("cannot give the account access to %1").arg(dir);
            return false;
        }
    }
    m_password = randomPassword();
    // openssl passwd -6 prints a SHA-512 crypt hash followed by a newline, which is trimmed before
    // it goes into shadow.
    QByteArray hash;
    if (!runTool(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-6"), m_password},
                 &hash)) {
        *error = QStringLiteral("openssl passwd failed");
        return false;
    }
    QFile systemPasswd(QStringLiteral("/etc/passwd"));
    if (!systemPasswd.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read /etc/passwd");
        return false;
    }
    // The system's accounts stay (sshd needs its own for privilege separation); the shadow file
    // holds the test account alone, so no system hash is ever copied.
    QByteArray passwd = systemPasswd.readAll();
    // Without a final newline, the appended line would run on into the system's last account.
    if (!passwd.endsWith('\n'))
        passwd += '\n';
    passwd += QStringLiteral("%1:x:%2:%3:Corvala SFTP test:%4:/bin/sh\n")
                  .arg(user())
                  .arg(kUid)
                  .arg(kGid)
                  .arg(m_root)
                  .toUtf8();
    // The shadow line holds the account's name and its hash, followed by fixed ageing fields.
    const QByteArray shadow = QByteArray(kUser) + ':' + hash.trimmed() + ":20000:0:99999:7:::\n";
    const QString userKey = base + QStringLiteral("/user_key");
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto readable = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The client key gets an empty passphrase (-N with an empty argument), and authorized_keys is
    // a copy of its public half, which sshd_config names directly.
    if (!writeText(base + QStringLiteral("/passwd"), passwd, readable) ||
        !writeText(base + QStringLiteral("/shadow"), shadow, ownerOnly) ||
        !runTool(QString::fromLatin1(kKeygen),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  QString(), QStringLiteral("-f"), userKey}) ||
        !QFile::copy(userKey + QStringLiteral(".pub"), base + QStringLiteral("/authorized_keys"))) {
        *error = QStringLiteral("cannot write the account's files");
        return false;
    }
    return true;
}

// The old key files are removed first because ssh-keygen does not silently overwrite an existing
// key; this lets replaceHostKey() make a fresh one.
bool SshServer::makeHostKey(QString* error) {
    const QString key = m_base.filePath(QStringLiteral("host_key"));
    QFile::remove(key);
    QFile::remove(key + QStringLiteral(".pub"));
    if (!runTool(QString::fromLatin1(kKeygen),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  QString(), QStringLiteral("-f"), key})) {
        *error = QStringLiteral("ssh-keygen failed");
        return false;
    }
    return true;
}

// Called again for each port attempt and by replaceHostKey(), so the configuration is rewritten
// every time with the current m_port.
bool SshServer::run(QString* error) {
    const QString base = QFileInfo(m_base.path()).canonicalFilePath();
    const QString config = base + QStringLiteral("/sshd_config");
    // Own configuration only: none of the system's is read. StrictModes is off because the key files
    // live in the fixture's directory below /tmp; the account may only use SFTP. The SFTP server runs
    // as its own program, whose log (every file closed, with the bytes read from it) goes to a file
    // of the fixture: the one built into sshd logs only to syslog.
    const QByteArray text =
        QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host_key\n"
                       "PidFile %2/sshd.pid\nUsePAM no\nPasswordAuthentication yes\n"
                       "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                       "AuthorizedKeysFile %2/authorized_keys\nStrictModes no\n"
                       "PermitRootLogin no\nAllowUsers %3\nUseDNS no\n"
                       "Subsystem sftp %4\nForceCommand exec %4 -e -l INFO 2>>%2/sftp/sftp.log\n"
                       "AllowTcpForwarding no\nX11Forwarding no\nMaxStartups 100\n"
                       "LogLevel DEBUG1\n")
            .arg(m_port)
            .arg(base, user(), QString::fromLatin1(kSftpServer))
            .toUtf8();
    // arg(m_port) has already filled %1, and the three-argument arg() then fills %2, %3 and %4,
    // putting the base into every %2.
    if (!writeText(config, text, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // In a mount namespace of its own: an empty /run with the privilege separation directory, and the
    // fixture's passwd and shadow in place of the system's. Nothing of it is seen outside.
    const QString script =
        QStringLiteral(
            "mount -t tmpfs none /run && mkdir -m 755 /run/sshd && mount --bind \"$1\" /etc/passwd && "
            "mount --bind \"$2\" /etc/shadow && exec %1 -D -e -f \"$3\" -E \"$4\"")
            .arg(QString::fromLatin1(kSshd));
    // Any earlier process was reset by stop(), so each run owns a fresh QProcess.
    m_process = std::make_unique<QProcess>();
    m_process->setStandardOutputFile(base + QStringLiteral("/sshd.out"));
    // Both channels go to one file, with stderr appended, so the error message below shows
    // everything sshd printed before it failed.
    m_process->setStandardErrorFile(base + QStringLiteral("/sshd.out"), QIODevice::Append);
    // The server stops when the test dies.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The words after the script reach it as $0 ("sh") and $1 to $4 (passwd, shadow, config, log);
    // exec then lets sshd take the shell's place, with -D keeping it in the foreground for
    // QProcess.
    m_process->start(QString::fromLatin1(kUnshare),
                     {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                      QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                      base + QStringLiteral("/passwd"), base + QStringLiteral("/shadow"), config,
                      base + QStringLiteral("/sshd.log")});
    // Each pass probes for the "SSH-" banner; if the process ended (a bad config or a taken port),
    // the loop stops early instead of waiting out the 15 s.
    QDeadlineTimer deadline(kStartSeconds * 1000);
    while (!deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning)
            break;
        if (ServerSupport::greets(m_port, "SSH-"))
            return true;
        m_process->waitForFinished(50); // returns early when the server ends
    }
    // The error joins what sshd printed with the last 2000 bytes of its log.
    QFile out(base + QStringLiteral("/sshd.out"));
    out.open(QIODevice::ReadOnly);
    *error = QStringLiteral("no greeting on port %1; %2%3")
                 .arg(m_port)
                 .arg(QString::fromLocal8Bit(out.readAll()), QString::fromLocal8Bit(log().right(2000)));
    // A half-started server is ended before start() tries another port.
    stop();
    return false;
}

// Tries SIGTERM first, then SIGKILL after 5 s; resetting the pointer makes a second call do
// nothing.
void SshServer::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

// The processes are ended in the body, before m_base is destroyed, so the directory is removed
// only after nothing runs in it.
SshServer::~SshServer() {
    stop();
    if (m_agent && m_agent->state() != QProcess::NotRunning) {
        m_agent->terminate();
        m_agent->waitForFinished(5000);
    }
}

// An empty relative path gives the home itself; otherwise one slash joins the two.
QString SshServer::path(const QString& relative) const {
    return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative;
}

// Parent directories are made first; the path is returned even when the file could not be opened.
QString SshServer::writeFile(const QString& relative, const QByteArray& content) const {
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(content);
    return file;
}

QByteArray SshServer::readFile(const QString& relative) const {
    QFile in(path(relative));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QString SshServer::makeDir(const QString& relative) const {
    const QString dir = path(relative);
    QDir().mkpath(dir);
    return dir;
}

// The first space-separated field of the .pub line, for example "ssh-ed25519"; empty when the file
// cannot be read.
QString SshServer::hostKeyType() const {
    QFile key(m_base.filePath(QStringLiteral("host_key.pub")));
    return key.open(QIODevice::ReadOnly) ? QString::fromLatin1(key.readAll().split(' ').value(0)) : QString();
}

QString SshServer::hostKeyFingerprint() const {
    // As OpenSSH's own tool prints it ("256 SHA256:... comment (ED25519)"): what a person compares.
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"), QStringLiteral("-f"),
                  m_base.filePath(QStringLiteral("host_key.pub"))});
    if (!keygen.waitForFinished(30000) || keygen.exitCode() != 0)
        return {};
    // The second field of ssh-keygen -l's line, the "SHA256:..." part; empty on failure or a
    // timeout.
    return QString::fromLatin1(keygen.readAllStandardOutput().split(' ').value(1));
}

QString SshServer::clientKeyPath() const {
    return m_base.filePath(QStringLiteral("user_key"));
}

QString SshServer::knownHostsLine() const {
    QFile key(m_base.filePath(QStringLiteral("host_key.pub")));
    if (!key.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> parts = key.readAll().split(' ');
    return QStringLiteral("[%1]:%2 %3 %4")
        .arg(host())
        .arg(m_port)
        .arg(QString::fromLatin1(parts.value(0)), QString::fromLatin1(parts.value(1).trimmed()));
}

// The server restarts on the same m_port with no retry on another, so clients can find it again at
// its old address.
bool SshServer::replaceHostKey() {
    stop();
    QString error;
    if (!makeHostKey(&error) || !run(&error)) {
        g_lastError = error;
        return false;
    }
    return true;
}

QByteArray SshServer::log() const {
    QFile file(m_base.filePath(QStringLiteral("sshd.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray SshServer::sftpLog() const {
    QFile file(m_base.filePath(QStringLiteral("sftp/sftp.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True once either phrase appears anywhere in the log so far; the log is read again from disk on
// each call.
bool SshServer::sawPasswordAttempt() const {
    const QByteArray text = log();
    return text.contains("method password") || text.contains("password for");
}

// A second call returns the socket path without starting another agent.
QString SshServer::startAgent() {
    if (m_agent)
        return m_base.filePath(QStringLiteral("agent.sock"));
    const QString socket = m_base.filePath(QStringLiteral("agent.sock"));
    m_agent = std::make_unique<QProcess>();
    m_agent->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_agent->start(QString::fromLatin1(kAgent), {QStringLiteral("-D"), QStringLiteral("-a"), socket});
    QDeadlineTimer deadline(kStartSeconds * 1000);
    // ssh-agent -D stays in the foreground, so its socket file appearing is the sign that it is
    // ready; the wait ends early if the agent exits.
    while (!QFileInfo::exists(socket) && !deadline.hasExpired() && m_agent->state() != QProcess::NotRunning)
        m_agent->waitForFinished(20);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SSH_AUTH_SOCK"), socket);
    // ssh-add finds the agent through SSH_AUTH_SOCK, which is set only in the tool's environment,
    // and loads the client key into it.
    if (!QFileInfo::exists(socket) ||
        !runTool(QString::fromLatin1(kAdd), {clientKeyPath()}, nullptr, environment))
        return {};
    return socket;
}
