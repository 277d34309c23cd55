#include "remote/FtpKeptControl.h"

#include "remote/FtpDataLink.h"

#include <QRegularExpression>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <optional>
#include <poll.h>

namespace {

using Status = FtpKeptControl::Status;

// The code of a reply's first line: three digits, the first 1 to 5, then a space, a hyphen (more
// lines follow) or the line's end; 0 for anything else.
int replyCode(const QByteArray& line) {
    if (line.size() < 3 || line[0] < '1' || line[0] > '5')
        return 0;
    for (int i = 1; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
    }
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return 0;
    return line.left(3).toInt();
}

// The port of "229 Entering Extended Passive Mode (|||6446|)": any delimiter, the three fields
// before the port empty; 0 when the reply is not of that form.
int extendedPassivePort(const QByteArray& text) {
    const qsizetype open = text.indexOf('(');
    if (open < 0 || open + 5 >= text.size())
        return 0;
    const char delimiter = text[open + 1];
    if (delimiter < 0x21 || delimiter > 0x7E || (delimiter >= '0' && delimiter <= '9') ||
        text[open + 2] != delimiter || text[open + 3] != delimiter)
        return 0;
    const qsizetype close = text.indexOf(delimiter, open + 4);
    if (close < 0 || close + 1 >= text.size() || text[close + 1] != ')' || close - open - 4 > 5)
        return 0;
    bool ok = false;
    const int port = text.mid(open + 4, close - open - 4).toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : 0;
}

// The port of "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)". The address named is not used: the
// data connection goes to the control's own peer, never where a server (or what it was told by a
// device on the way) points.
int passivePort(const QByteArray& text) {
    static const QRegularExpression numbers(
        QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    const QRegularExpressionMatch match = numbers.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return 0;
    for (int i = 1; i <= 6; ++i) {
        if (match.captured(i).toInt() > 255)
            return 0;
    }
    const int port = match.captured(5).toInt() * 256 + match.captured(6).toInt();
    return port > 0 ? port : 0;
}

} // namespace

FtpKeptControl::FtpKeptControl(CURL* easy, ssl_st* dataTls, SocketWait& wait)
    : m_easy(easy), m_dataTls(dataTls), m_wait(wait) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
        m_socket = int(socket);
}

FtpKeptControl::~FtpKeptControl() {
    if (m_session)
        SSL_SESSION_free(m_session);
}

Status FtpKeptControl::fromWait(SocketWait::Result waited) {
    switch (waited) {
    case SocketWait::Result::Ready:
        return Status::Done;
    case SocketWait::Result::Cancelled:
        return Status::Cancelled;
    case SocketWait::Result::TimedOut:
        return Status::TimedOut;
    case SocketWait::Result::Failed:
        break;
    }
    return Status::Broken;
}

Status FtpKeptControl::waitFor(short events) {
    return fromWait(m_wait.wait(m_socket, events, m_stopped, m_seconds));
}

Status FtpKeptControl::send(const QByteArray& line) {
    const QByteArray bytes = line + "\r\n";
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        size_t n = 0;
        const CURLcode code =
            curl_easy_send(m_easy, bytes.constData() + sent, size_t(bytes.size() - sent), &n);
        if (code == CURLE_AGAIN) {
            if (const Status waited = waitFor(POLLOUT); waited != Status::Done)
                return waited;
            continue;
        }
        if (code != CURLE_OK)
            return Status::Broken;
        sent += qsizetype(n);
    }
    return Status::Done;
}

Status FtpKeptControl::readLine(QByteArray* line) {
    for (;;) {
        const qsizetype end = m_received.indexOf('\n');
        if (end >= 0) {
            if (end > kLineLimit)
                return Status::Broken;
            *line = m_received.left(end);
            m_received.remove(0, end + 1);
            if (line->endsWith('\r'))
                line->chop(1);
            return Status::Done;
        }
        if (m_received.size() > kLineLimit)
            return Status::Broken;
        char buffer[4096];
        size_t n = 0;
        const CURLcode code = curl_easy_recv(m_easy, buffer, sizeof buffer, &n);
        if (code == CURLE_AGAIN) {
            if (const Status waited = waitFor(POLLIN); waited != Status::Done)
                return waited;
            continue;
        }
        if (code != CURLE_OK || n == 0) // an error, or the server closed the control
            return Status::Broken;
        m_received.append(buffer, qsizetype(n));
    }
}

Status FtpKeptControl::readReply(Reply* reply, QList<QByteArray>* lines) {
    QByteArray line;
    if (const Status read = readLine(&line); read != Status::Done)
        return read;
    const int code = replyCode(line);
    if (code == 0)
        return Status::Broken;
    reply->code = code;
    reply->text = line.mid(4);
    if (line.size() <= 3 || line[3] == ' ')
        return Status::Done;
    // A reply of several lines ends with the line that starts with the same code and a space.
    const QByteArray last = line.left(3);
    for (int count = 1; count < kReplyLineLimit; ++count) {
        if (const Status read = readLine(&line); read != Status::Done)
            return read;
        if (line.startsWith(last) && (line.size() == 3 || line[3] == ' '))
            return Status::Done;
        if (lines)
            lines->append(line);
    }
    return Status::Broken;
}

Status FtpKeptControl::exchange(const QByteArray& command, Reply* reply) {
    // Bytes nobody asked for would be taken for this command's reply.
    if (!m_received.isEmpty())
        return Status::Broken;
    if (const Status sent = send(command); sent != Status::Done)
        return sent;
    return readReply(reply);
}

Status FtpKeptControl::passive(sockaddr_storage* address, socklen_t* size, Result* refusal) {
    Reply reply;
    int port = 0;
    if (!m_noEpsv) {
        if (const Status asked = exchange("EPSV", &reply); asked != Status::Done)
            return asked;
        if (reply.code == 229)
            port = extendedPassivePort(reply.text);
        else if (reply.code >= 500)
            m_noEpsv = true;
        else
            return Status::Broken;
    }
    if (m_noEpsv) {
        if (const Status asked = exchange("PASV", &reply); asked != Status::Done)
            return asked;
        if (reply.code == 227)
            port = passivePort(reply.text);
        else if (reply.code >= 400 && reply.code != 421) {
            refusal->code = reply.code;
            refusal->text = QString::fromUtf8(reply.text);
            return Status::Refused;
        }
    }
    if (port == 0)
        return Status::Broken;
    *size = sizeof *address;
    if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(address), size) != 0)
        return Status::Broken;
    if (address->ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(address)->sin_port = htons(quint16(port));
    else if (address->ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(address)->sin6_port = htons(quint16(port));
    else
        return Status::Broken;
    return Status::Done;
}

Status FtpKeptControl::features(QList<QByteArray>* lines, const std::function<bool()>& stopped, int seconds) {
    m_stopped = stopped;
    m_seconds = seconds;
    lines->clear();
    if (m_socket < 0 || !m_received.isEmpty())
        return Status::Broken;
    Reply reply;
    if (const Status sent = send("FEAT"); sent != Status::Done)
        return sent;
    const Status read = readReply(&reply, lines);
    if (read != Status::Done)
        return read;
    if (reply.code / 100 != 2)
        lines->clear(); // a server without FEAT (500, 502): no features
    return reply.code / 100 == 2 || reply.code / 100 == 5 ? Status::Done : Status::Broken;
}

Status FtpKeptControl::binary(const std::function<bool()>& stopped, int seconds) {
    if (m_binary)
        return Status::Done;
    m_stopped = stopped;
    m_seconds = seconds;
    Reply reply;
    if (const Status asked = exchange("TYPE I", &reply); asked != Status::Done)
        return asked;
    if (reply.code / 100 != 2)
        return Status::Broken;
    m_binary = true;
    return Status::Done;
}

FtpKeptControl::Result FtpKeptControl::readRange(const QByteArray& wirePath, qint64 offset, qint64 length,
                                                 QByteArray* data, const std::function<bool()>& stopped,
                                                 int seconds) {
    m_stopped = stopped;
    m_seconds = seconds;
    Result result;
    auto ended = [&result](Status status) {
        result.status = status;
        return result;
    };
    auto refused = [&result](const Reply& reply) {
        result.status = Status::Refused;
        result.code = reply.code;
        result.text = QString::fromUtf8(reply.text);
        return result;
    };
    if (m_socket < 0 || wirePath.contains('\r') || wirePath.contains('\n') || wirePath.contains('\0'))
        return ended(Status::Broken);
    if (const Status typed = binary(stopped, seconds); typed != Status::Done)
        return ended(typed);
    Reply reply;
    sockaddr_storage address{};
    socklen_t size = 0;
    if (const Status opened = passive(&address, &size, &result); opened != Status::Done)
        return opened == Status::Refused ? result : ended(opened);
    std::optional<FtpDataLink> link(std::in_place, m_wait, stopped, seconds);
    if (link->connect(address, size) != SocketWait::Result::Ready)
        return ended(Status::Broken);
    if (offset > 0) {
        if (const Status asked = exchange("REST " + QByteArray::number(offset), &reply);
            asked != Status::Done)
            return ended(asked);
        if (reply.code != 350)
            return reply.code >= 400 && reply.code != 421 ? refused(reply) : ended(Status::Broken);
    }
    // RETR goes out before its reply is waited for: the data often arrives before the preliminary
    // reply (a server may send that only once the data connection is accepted), and a ranged read
    // of a small part is over by then. The reply is read as soon as it comes, before or after the
    // data; a refusal ends the wait for data at once.
    if (!m_received.isEmpty())
        return ended(Status::Broken);
    if (const Status sent = send("RETR " + wirePath); sent != Status::Done)
        return ended(sent);
    bool preliminary = false; // the 1xx reply to RETR was read
    const auto readPreliminary = [&]() -> std::optional<Result> {
        if (const Status read = readReply(&reply); read != Status::Done)
            return ended(read);
        if (reply.code / 100 != 1)
            return reply.code >= 400 && reply.code != 421 ? refused(reply) : ended(Status::Broken);
        preliminary = true;
        return std::nullopt;
    };
    // A TLS handshake on the data connection waits for the server, which starts only once it took RETR.
    if (m_dataTls) {
        if (const std::optional<Result> refusal = readPreliminary())
            return *refusal;
    }

    data->clear();
    bool serverEnded = false; // the server closed the data connection: the file ended
    SocketWait::Result moved = link->connected();
    if (moved == SocketWait::Result::Ready && m_dataTls) {
        if (!m_session)
            m_session = SSL_get1_session(m_dataTls);
        moved = link->secure(m_dataTls, m_session);
    }
    while (moved == SocketWait::Result::Ready) {
        bool replied = false;
        moved = link->read(length, data, &serverEnded, preliminary ? -1 : m_socket, &replied);
        if (moved != SocketWait::Result::Ready || !replied)
            break;
        if (const std::optional<Result> refusal = readPreliminary()) {
            data->clear();
            return *refusal;
        }
    }
    if (SSL_SESSION* next = link->resumableSession()) {
        if (m_session)
            SSL_SESSION_free(m_session);
        m_session = next;
    }
    if (moved != SocketWait::Result::Ready) {
        data->clear();
        return ended(fromWait(moved));
    }
    // Closing the data connection is the early stop: the server's send fails, and it ends the
    // transfer with its final reply (426, 451; or 226 when the rest was already on its way). ABOR
    // would add a round trip and a second reply whose order servers do not agree on.
    link.reset();
    if (!preliminary) {
        if (const std::optional<Result> refusal = readPreliminary()) {
            data->clear();
            return *refusal;
        }
    }
    if (const Status read = readReply(&reply); read != Status::Done) {
        data->clear();
        return ended(read);
    }
    result.code = reply.code;
    result.text = QString::fromUtf8(reply.text);
    const int kind = reply.code / 100;
    if (kind == 2 || (!serverEnded && (kind == 4 || kind == 5) && reply.code != 421))
        return ended(Status::Done);
    data->clear();
    if ((kind == 4 || kind == 5) && reply.code != 421)
        return refused(reply);
    return ended(Status::Broken);
}
