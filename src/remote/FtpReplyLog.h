#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// One command sent on the control connection and the server's reply to it.
struct FtpExchange {
    QByteArray command; // as sent, without line end; "PASS" keeps no argument; empty for a greeting
    int code = 0;       // 0 while no (complete) reply arrived
    QString text;       // the reply's text without the code, lines joined by "\n"
};

// Rebuilds the command/reply dialogue from libcurl's debug output, so that the code and text of the
// reply that failed a command can be reported (libcurl itself keeps only the last reply's code).
class FtpReplyLog {
public:
    void commandSent(const char* data, size_t size);
    void replyReceived(const char* data, size_t size);

    const std::vector<FtpExchange>& exchanges() const { return m_exchanges; }
    // The last exchange whose command is exactly `command`; null when none.
    const FtpExchange* replyTo(const QByteArray& command) const;
    // The last reply with a code of 400 or more; null when none.
    const FtpExchange* lastFailure() const;
    bool saw(int code) const;

private:
    void replyLine(const QByteArray& line);

    std::vector<FtpExchange> m_exchanges;
    bool m_replyOpen = false; // a multi-line reply is being read
    bool m_awaitingReply = false;
    QByteArray m_pending; // a line not yet ended
};
