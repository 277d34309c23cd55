/*
 * Turns a failed connect or login into one line for the user. describe prefers the server's
 * refusing reply, then sorts libcurl's code into a plain cause followed by libcurl's detail;
 * describeSsh settles the SSH cases and passes the rest to describe. Each piece of outside text
 * goes through oneLine before it is shown.
 */
#include "remote/FailureCause.h"

#include "remote/FtpReplyLog.h"

namespace FailureCause {

namespace {

constexpr qsizetype kLongestText = 200;

QString oneLine(const QString& text) {
    QString line;
    line.reserve(qMin(text.size(), kLongestText));
    for (const QChar c : text) {
        // Checked before each character is added, so a text of exactly 200 characters stays whole,
        // while one of 250 becomes its first 200 and "...".
        if (line.size() >= kLongestText) {
            line += QStringLiteral("...");
            break;
        }
        line += c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                        c == QChar::ParagraphSeparator
                    ? QLatin1Char(' ')
                    : c;
    }
    // simplified then trims both ends and folds each run of whitespace, the spaces made above
    // included, into one space, so the result may come out shorter than the limit.
    return line.simplified();
}

bool secureTransport(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return true;
    default:
        return false;
    }
}

} // namespace

QString line(const QString& text) {
    return oneLine(text);
}

QString replyLine(int code, const QString& text) {
    return oneLine(QString::number(code) + QLatin1Char(' ') + text);
}

QString describe(CURLcode code, const FtpExchange* failedReply, const QString& detail) {
    // A refusing reply of code 400 or more wins over libcurl's code, since it is what the server
    // itself said.
    if (failedReply && failedReply->code >= 400) {
        const QString reply = replyLine(failedReply->code, failedReply->text);
        // The greeting has no command: the server turned the connection away before any login.
        if (failedReply->command.isEmpty())
            return QStringLiteral("The server turned the connection away: ") + reply;
        return QStringLiteral("The server refused the login: ") + reply;
    }
    const QString said = oneLine(detail);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("The host name was not found: ") + said;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("The proxy's host name was not found: ") + said;
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("The connection was refused or the server could not be reached: ") + said;
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("The server did not answer in time: ") + said;
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("The server refused the login.");
    case CURLE_SSH:
        return QStringLiteral("The secure shell connection failed: ") + said;
    case CURLE_SSL_CONNECT_ERROR:
        // No TLS session came about: no common version or cipher, or no TLS at the other end.
        return QStringLiteral("The TLS handshake failed: ") + said;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QStringLiteral("The server closed the connection or does not speak FTP: ") + said;
    default:
        break;
    }
    // TLS codes not worded above share one wording; any other code shows libcurl's detail alone.
    if (secureTransport(code))
        return QStringLiteral("The secure connection failed: ") + said;
    return said;
}

QString describeSsh(CURLcode code, bool keySeen, bool agentOnly, const QString& detail) {
    const QString said = oneLine(detail);
    if (code == CURLE_LOGIN_DENIED) {
        return (agentOnly ? QStringLiteral(
                                "The server refused the login: it accepted none of the SSH agent's keys (")
                          : QStringLiteral("The server refused the login: the user name or password was not "
                                           "accepted (")) +
               said + QLatin1Char(')');
    }
    // Failures before any answer (name not found, no connection, time-out) go to describe whatever
    // keySeen says; any other code without a host key means something other than SSH answered.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        break;
    default:
        // Something answered, but no key exchange came of it: an FTP or web server on that port.
        if (!keySeen)
            return QStringLiteral("The server did not answer as an SSH server: ") + said;
    }
    // Reached also when a host key was seen: the failure came later, and describe words it by code
    // alone, with no server reply passed.
    return describe(code, nullptr, detail);
}

} // namespace FailureCause
