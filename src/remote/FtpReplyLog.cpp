/*
 * Rebuilds the dialogue from the byte fragments libcurl hands its debug callback. commandSent
 * starts a new exchange. replyReceived cuts the incoming bytes into lines and passes each to
 * replyLine, which fills the newest exchange's code and text by FTP's multi-line reply rules. The
 * lookups search the recorded exchanges newest first, except saw.
 */
#include "remote/FtpReplyLog.h"

namespace {

// Gives 0 unless the line starts with three digits: "226 Done" gives 226, while "22x" gives 0.
int replyCode(const QByteArray& line) {
    if (line.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
    }
    return line.left(3).toInt();
}

} // namespace

void FtpReplyLog::commandSent(const char* data, size_t size) {
    QByteArray command(data, qsizetype(size));
    while (command.endsWith('\n') || command.endsWith('\r'))
        command.chop(1);
    // The password never leaves libcurl's hands through this log.
    if (command.startsWith("PASS ") || command.startsWith("pass "))
        command = "PASS";
    m_exchanges.push_back({command, 0, {}});
    m_awaitingReply = true;
    m_replyOpen = false;
    // A half-received line from the previous reply is dropped, so it cannot join the new command's
    // reply.
    m_pending.clear();
}

void FtpReplyLog::replyReceived(const char* data, size_t size) {
    m_pending.append(data, qsizetype(size));
    qsizetype end;
    // A fragment without '\n' stays in m_pending until a later fragment completes the line.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        replyLine(line);
    }
}

void FtpReplyLog::replyLine(const QByteArray& line) {
    if (!m_awaitingReply) {
        // A reply nobody asked for: the greeting of a new connection, or a "421" before closing.
        m_exchanges.push_back({{}, 0, {}});
        m_awaitingReply = true;
        m_replyOpen = false;
    }
    FtpExchange& exchange = m_exchanges.back();
    const int code = replyCode(line);
    // A code counts only when followed by ' ' (last line) or '-' (more lines follow), as in
    // "230-Welcome".
    const bool marked = code && line.size() >= 4 && (line[3] == ' ' || line[3] == '-');
    if (!m_replyOpen) {
        if (!marked) {
            exchange.text += QString::fromUtf8(line); // not a reply line: kept, but it ends nothing
            return;
        }
        // A final reply replaces the preliminary one (150 before 226).
        exchange.code = code;
        exchange.text = QString::fromUtf8(line.mid(4));
        // A '-' keeps the reply open until a line with the same code and a space closes it.
        m_replyOpen = line[3] == '-';
    } else if (marked && code == exchange.code && line[3] == ' ') {
        exchange.text += QLatin1Char('\n') + QString::fromUtf8(line.mid(4));
        m_replyOpen = false;
    } else {
        exchange.text += QLatin1Char('\n') + QString::fromUtf8(line);
    }
    // A 1xx reply keeps the exchange waiting, so the final reply (226 after 150) lands in the same
    // exchange.
    if (!m_replyOpen && (exchange.code < 100 || exchange.code >= 200))
        m_awaitingReply = false;
}

const FtpExchange* FtpReplyLog::replyTo(const QByteArray& command) const {
    for (auto it = m_exchanges.rbegin(); it != m_exchanges.rend(); ++it) {
        if (it->command == command)
            return &*it;
    }
    return nullptr;
}

const FtpExchange* FtpReplyLog::lastFailure() const {
    for (auto it = m_exchanges.rbegin(); it != m_exchanges.rend(); ++it) {
        if (it->code >= 400)
            return &*it;
    }
    return nullptr;
}

bool FtpReplyLog::saw(int code) const {
    for (const FtpExchange& exchange : m_exchanges) {
        if (exchange.code == code)
            return true;
    }
    return false;
}
