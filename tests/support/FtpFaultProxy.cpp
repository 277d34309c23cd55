/*
 * Runs the fault proxy script as a child process and reads its line-based standard output. The
 * script first prints "PORT <n>" once it listens, then reports rule sets, fired rules and client
 * commands as lines with the prefixes "RULES ", "FIRED " and "CMD ". All output is accumulated in
 * m_output, and every query rescans it from the beginning. Rules are replaced by writing a "rules"
 * block to the script's standard input and waiting for a new "RULES " line.
 */
#include "FtpFaultProxy.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <csignal>
#include <sys/prctl.h>

namespace {
// Reason for the most recent failed start, shared by all proxies.
QString g_lastError;
} // namespace

QString FtpFaultProxy::lastError() {
    return g_lastError;
}

FtpFaultProxy::Ptr FtpFaultProxy::start(int serverPort, const QStringList& rules) {
    Ptr proxy(new FtpFaultProxy);
    proxy->m_process = std::make_unique<QProcess>();
    proxy->m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies takes its proxy with it.
    proxy->m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList arguments{QStringLiteral(CORVALA_FTPFAULTPROXY_SCRIPT), QStringLiteral("--server-port"),
                          QString::number(serverPort)};
    for (const QString& rule : rules)
        arguments << QStringLiteral("--rule") << rule;
    // Debian's Python, as for the servers.
    proxy->m_process->start(QStringLiteral("/usr/bin/python3"), arguments);
    QDeadlineTimer deadline(15000);
    // The loop ends when the deadline passes or when no output arrives in the time left, which
    // also covers a script that exits early.
    while (!deadline.hasExpired() && proxy->m_process->waitForReadyRead(int(deadline.remainingTime()))) {
        proxy->m_output += proxy->m_process->readAllStandardOutput();
        const QStringList named = proxy->lines("PORT ");
        if (!named.isEmpty()) {
            // The first PORT line fixes the port; the text after the prefix is parsed as an
            // integer.
            proxy->m_port = named.first().toInt();
            return proxy;
        }
    }
    g_lastError = QStringLiteral("the fault proxy did not start: ") + proxy->m_process->errorString();
    return nullptr;
}

FtpFaultProxy::~FtpFaultProxy() {
    // kill ends the script at once, without waiting for it to close its connections.
    m_process->kill();
    m_process->waitForFinished(5000);
}

QStringList FtpFaultProxy::lines(const QByteArray& prefix) const {
    // What the proxy printed since the last look (the event loop need not have run).
    m_process->waitForReadyRead(0);
    m_output += m_process->readAllStandardOutput();
    QStringList found;
    for (const QByteArray& line : m_output.split('\n')) {
        // For FIRED queries, every RULES line clears what was found before it, so only firings
        // under the latest rule set are counted.
        if (line.startsWith("RULES ") && prefix == "FIRED ")
            found.clear(); // counts start again with each set of rules
        if (line.startsWith(prefix))
            found << QString::fromUtf8(line.mid(prefix.size()));
    }
    return found;
}

bool FtpFaultProxy::setRules(const QStringList& rules) {
    const int before = int(lines("RULES ").size());
    // A block is "rules", one rule per line, then an empty line. For example, {"a"} is sent as
    // "rules\na\n\n", and an empty list as "rules\n\n".
    m_process->write("rules\n" + rules.join(QLatin1Char('\n')).toUtf8() + (rules.isEmpty() ? "\n" : "\n\n"));
    QDeadlineTimer deadline(5000);
    // The new rules are held once the number of RULES lines grows past the count taken before
    // writing.
    while (lines("RULES ").size() == before) {
        if (deadline.hasExpired() || !m_process->waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

int FtpFaultProxy::fired(int rule) const {
    const QStringList all = lines("FIRED ");
    // Rules are matched by their number written as text, so fired(2) counts the "FIRED 2" lines
    // since the last RULES line.
    return rule < 0 ? int(all.size()) : int(all.count(QString::number(rule)));
}

QStringList FtpFaultProxy::commands() const {
    return lines("CMD ");
}
