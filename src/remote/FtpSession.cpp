#include "remote/FtpSession.h"

#include "platform/StagedFile.h"
#include "remote/FailureCause.h"
#include "remote/FtpKeptControl.h"
#include "remote/FtpReplyLog.h"
#include "remote/PartialDownload.h"
#include "remote/PartialUploads.h"
#include "remote/RemotePath.h"
#include "remote/SftpCommands.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

struct FtpSession::Request {
    explicit Request(FtpSession& owner) : session(owner) {
        easy.reset(curl_easy_init());
        if (!easy)
            throw std::bad_alloc();
    }

    FtpSession& session;
    Curl::Easy easy;
    FtpReplyLog log;
    Curl::StringList quotes;
    char error[CURL_ERROR_SIZE] = {};
    bool loggingIn = false;
    // The OpenSSL connection of a kept control, read while libcurl still holds it as the current one.
    void* tls = nullptr;
    // Progress of a transfer.
    bool upload = false;
    qint64 announcedSize = -1; // from the reply that opens a download, when the server names it
    qint64 base = 0;           // bytes that were there before: a continued transfer starts from them
    qint64 knownTotal = -1;    // the whole file's size, when known before the transfer
    qint64 reportedDone = -1;
    QElapsedTimer sinceReport;
};

namespace {

// The size a server names in the reply that opens a download ("150 ... (1234 bytes)."), or -1. It
// only feeds the progress shown, so a wrong one does no harm.
qint64 announcedSize(const QByteArray& reply) {
    if (!reply.startsWith("150") && !reply.startsWith("125"))
        return -1;
    const qsizetype close = reply.lastIndexOf(" bytes)");
    const qsizetype open = close < 0 ? -1 : reply.lastIndexOf('(', close);
    if (open < 0)
        return -1;
    bool ok = false;
    const qint64 size = reply.mid(open + 1, close - open - 1).trimmed().toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

// A large receive buffer keeps the per-call overhead small on fast links; a larger send buffer than
// 64 KB measured no faster.
constexpr long kDownloadBuffer = 512 * 1024;
constexpr long kUploadBuffer = 64 * 1024;
// libssh2 keeps as many SFTP write requests in flight as one buffer holds.
constexpr long kSftpUploadBuffer = 512 * 1024;
// The longest sleep while libcurl names no timer of its own. Measured with libcurl 7.88: just after
// the EPSV reply it sometimes watches no socket and sets no timer, and a longer sleep then delays a
// loopback listing by the whole of it.
constexpr long kLongestPoll = 10;
// Rounds of a millisecond's sleep while libcurl keeps watching nothing, before kLongestPoll.
constexpr int kShortSleeps = 5;

// libcurl has no socket to watch. (A socket numbered beyond FD_SETSIZE also reads as none: the
// loop then only sleeps shorter.)
bool watchesNothing(CURLM* multi) {
    fd_set read, write, error;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&error);
    int highest = -1;
    return curl_multi_fdset(multi, &read, &write, &error, &highest) == CURLM_OK && highest < 0;
}

// A listing as it arrives, kept below FtpSession::kListingLimit.
struct ListingBuffer {
    QByteArray data;
    bool tooLarge = false;
};

size_t appendToBuffer(char* data, size_t size, size_t count, void* userData) {
    auto& buffer = *static_cast<ListingBuffer*>(userData);
    const qsizetype bytes = qsizetype(size * count);
    if (bytes > FtpSession::kListingLimit - buffer.data.size()) {
        buffer.tooLarge = true;
        return 0; // ends the transfer
    }
    buffer.data.append(data, bytes);
    return size * count;
}

// Where a download's bytes go; `beforeFirst` runs as the first bytes arrive. A continued download
// starts before the part's end: the bytes up to it must equal the part's own (`overlap`), and only
// the ones after it are written.
struct DownloadSink {
    StagedFile& file;
    std::function<void()> beforeFirst;
    QByteArray overlap;
    qsizetype compared = 0;
    bool mismatch = false; // the server's bytes before the part's end are not the part's
    bool started = false;
};

size_t writeToFile(char* data, size_t size, size_t count, void* userData) {
    auto& sink = *static_cast<DownloadSink*>(userData);
    if (!sink.started) {
        sink.started = true;
        if (sink.beforeFirst)
            sink.beforeFirst();
    }
    qint64 bytes = qint64(size * count);
    if (sink.compared < sink.overlap.size()) {
        const qsizetype length = qsizetype(qMin<qint64>(bytes, sink.overlap.size() - sink.compared));
        if (std::memcmp(data, sink.overlap.constData() + sink.compared, size_t(length)) != 0) {
            sink.mismatch = true;
            return 0; // ends the transfer
        }
        sink.compared += length;
        data += length;
        bytes -= length;
    }
    return bytes == 0 || sink.file.write(data, bytes) ? size * count : 0;
}

// The last `length` bytes before `end` of the part that `fd` holds open for writing, read through a
// descriptor of its own that must lead to the same file; nothing when they cannot be read.
std::optional<QByteArray> partTail(const QString& path, int fd, qint64 end, qint64 length) {
    const int reader =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0)
        return std::nullopt;
    struct stat written {};
    struct stat read {};
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    const bool same = ::fstat(fd, &written) == 0 && ::fstat(reader, &read) == 0 && S_ISREG(read.st_mode) &&
                      written.st_dev == read.st_dev && written.st_ino == read.st_ino;
    const bool whole = same && ::pread(reader, bytes.data(), size_t(length), off_t(end - length)) == length;
    ::close(reader);
    return whole ? std::optional<QByteArray>(bytes) : std::nullopt;
}

// The bytes of a ranged read, never more than asked for whatever the server sends.
struct RangeBuffer {
    QByteArray data;
    qint64 wanted = 0;
};

size_t appendToRange(char* data, size_t size, size_t count, void* userData) {
    auto& buffer = *static_cast<RangeBuffer*>(userData);
    const qint64 room = buffer.wanted - buffer.data.size();
    buffer.data.append(data, qsizetype(qMin<qint64>(room, qint64(size * count))));
    return size * count;
}

// The last stretch of a server's file, as long as it is expected to be: a byte more ends the read.
struct TailBuffer {
    QByteArray data;
    qint64 wanted = 0;
    bool longer = false;
};

size_t appendToTail(char* data, size_t size, size_t count, void* userData) {
    auto& buffer = *static_cast<TailBuffer*>(userData);
    if (qint64(size * count) > buffer.wanted - buffer.data.size()) {
        buffer.longer = true;
        return 0; // ends the transfer
    }
    buffer.data.append(data, qsizetype(size * count));
    return size * count;
}

size_t readFromFile(char* data, size_t size, size_t count, void* file) {
    const qint64 got = static_cast<QFile*>(file)->read(data, qint64(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

// A continued SFTP upload: libcurl moves the source to where the server's part ends.
int seekInFile(void* file, curl_off_t offset, int origin) {
    return origin == SEEK_SET && static_cast<QFile*>(file)->seek(offset) ? CURL_SEEKFUNC_OK
                                                                         : CURL_SEEKFUNC_FAIL;
}

// libcurl results that a server's refusal causes; their reply tells more than libcurl's text.
bool refusedByServer(CURLcode code) {
    switch (code) {
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
        return true;
    default:
        return false;
    }
}

// The connection went away under the command: a new one may well succeed.
bool connectionDropped(CURLcode code) {
    return code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING ||
           code == CURLE_WEIRD_SERVER_REPLY;
}

// The server or the line broke the command off: `reply` is the code of the server's failing reply.
bool brokenOff(CURLcode code, int reply) {
    switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_COULDNT_CONNECT:
        return true;
    default:
        return reply == 421 || reply == 425 || reply == 426;
    }
}

FtpSession::Outcome localFailure(CURLcode code, const QString& info) {
    FtpSession::Outcome outcome;
    outcome.code = int(code);
    outcome.info = info;
    return outcome;
}

// The last guard: also a path resolved from the server's own PWD reply is checked here.
std::optional<FtpSession::Outcome> refusedPath(std::initializer_list<QString> paths) {
    for (const QString& path : paths) {
        if (RemotePath::holdsControlCharacter(path))
            return localFailure(CURLE_URL_MALFORMAT,
                                QStringLiteral("The path holds a control character; nothing was sent."));
    }
    return std::nullopt;
}

} // namespace

FtpSession::FtpSession(StateSink sink) : m_sink(std::move(sink)) {
    Curl::initialise();
    m_multi.reset(curl_multi_init());
    if (!m_multi)
        throw std::bad_alloc();
}

FtpSession::~FtpSession() = default;

int FtpSession::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userData) {
    auto& request = *static_cast<Request*>(userData);
    FtpSession& session = request.session;
    switch (type) {
    case CURLINFO_HEADER_OUT:
        request.log.commandSent(data, size);
        return 0;
    case CURLINFO_HEADER_IN:
        request.log.replyReceived(data, size);
        if (!request.upload && request.announcedSize < 0)
            request.announcedSize = announcedSize(QByteArray::fromRawData(data, qsizetype(size)));
        break;
    case CURLINFO_DATA_IN:
        break;
    default:
        return 0;
    }
    // The first reply of a login is the server's greeting; the first answer to a command is the
    // response arriving.
    if (!session.m_receivingReported) {
        session.m_receivingReported = true;
        session.m_sink(request.loggingIn ? 4 : 7);
    }
    return 0;
}

void FtpSession::watchProgress(Request& request, bool upload) {
    if (!m_progress)
        return;
    request.upload = upload;
    CURL* easy = request.easy.get();
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &FtpSession::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
}

int FtpSession::onProgress(void* userData, curl_off_t downloadTotal, curl_off_t downloaded,
                           curl_off_t uploadTotal, curl_off_t uploaded) {
    constexpr qint64 kReportInterval = 100; // ms: ten reports a second are plenty for a person
    auto& request = *static_cast<Request*>(userData);
    // Stops a transfer that keeps libcurl busy (a flood of data) between two looks at the cancel.
    if (request.session.cancelRequested())
        return 1;
    if (!request.session.m_progress)
        return 0;
    const qint64 done = (request.upload ? uploaded : downloaded) + request.base;
    const qint64 total = request.knownTotal >= 0 ? request.knownTotal
                         : request.upload        ? uploadTotal
                                          : (downloadTotal > 0 ? downloadTotal : request.announcedSize);
    const bool complete = total > 0 && done >= total;
    if (done == request.reportedDone)
        return 0;
    if (!complete && request.sinceReport.isValid() && request.sinceReport.elapsed() < kReportInterval)
        return 0;
    request.reportedDone = done;
    request.sinceReport.start();
    request.session.m_progress(done, total > 0 ? total : -1);
    return 0;
}

curl_socket_t FtpSession::onOpenSocket(void* userData, curlsocktype, curl_sockaddr* address) {
    auto& request = *static_cast<Request*>(userData);
    FtpSession& session = request.session;
    if (request.loggingIn && !session.m_connectingReported) {
        session.m_connectingReported = true;
        session.m_sink(2);
        session.m_sink(3);
    }
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0)
        return CURL_SOCKET_BAD;
    session.forgetClosedSockets();
    struct stat status {};
    if (::fstat(fd, &status) == 0)
        session.m_sockets.push_back({fd, status.st_dev, status.st_ino});
    return fd;
}

namespace {
// The other end closed or reset the connection: what was asked on it was lost with the line.
bool peerGone(curl_socket_t socket) {
    pollfd watched{socket, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR));
}
} // namespace

int FtpSession::onCloseSocket(void* userData, curl_socket_t socket) {
    auto& session = *static_cast<FtpSession*>(userData);
    if (peerGone(socket))
        session.m_peerGone = true;
    std::erase_if(session.m_sockets, [socket](const OpenSocket& open) { return open.fd == socket; });
    return ::close(socket);
}

void FtpSession::forgetClosedSockets() {
    // libcurl closes a connection attempt it gave up without the callback; its number may since
    // name another file or socket.
    std::erase_if(m_sockets, [](const OpenSocket& open) {
        struct stat status {};
        return ::fstat(open.fd, &status) != 0 || status.st_dev != open.device || status.st_ino != open.inode;
    });
}

void FtpSession::shutSftpConnections() {
    forgetClosedSockets();
    for (const OpenSocket& open : m_sockets)
        ::shutdown(open.fd, SHUT_RDWR);
}

void FtpSession::configure(Request& request, const QByteArray& url) const {
    CURL* easy = request.easy.get();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // Credentials go as options only: never into a URL, a message or a log.
    curl_easy_setopt(easy, CURLOPT_USERNAME, m_server.user.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, m_server.password.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, sftp() ? "sftp" : "ftp,ftps");
    if (!sftp())
        configureTls(easy);
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kDownloadBuffer);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBuffer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.error);
    // The debug output is the only place where every reply can be read.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &FtpSession::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &request);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &FtpSession::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &request);
    // A connection outlives its request, so its closing reports to the session.
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &FtpSession::onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, const_cast<FtpSession*>(this));
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &FtpSession::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
    if (sftp())
        configureSsh(easy);
    if (m_server.timeoutSeconds > 0) {
        const long seconds = m_server.timeoutSeconds;
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
        // A transfer that moves nothing for the time-out is stalled.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
    }
}

void FtpSession::configureTls(CURL* easy) const {
    const ServerAddress& address = m_server.address;
    if (address.scheme == ServerScheme::Ftp)
        return;
    // A bare host asks for TLS and takes it when offered (the data connections too); "ftpes://" and
    // "ftps://" require it.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(address.requiresTls() ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &TlsPeer::onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<TlsPeer*>(&m_tls));
    // The identity is settled in each handshake, before USER and PASS, by TlsPeer alone: an
    // authority this computer trusts vouches for the certificate and the host name, or it is the
    // one the user trusted for this server. libcurl's own checks would stop at the first failure and
    // say too little to ask the user about.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
}

FtpSession::Performed FtpSession::perform(Request& request, bool keep) {
    CURLM* multi = m_multi.get();
    CURL* easy = request.easy.get();
    Performed result;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        result.code = CURLE_OUT_OF_MEMORY;
        return result;
    }
    m_peerGone = false;
    int quietRounds = 0; // rounds in a row where libcurl watched no socket
    for (;;) {
        if (cancelRequested()) {
            result.aborted = true;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result.code = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result.code = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        // Sleeps until the socket moves, libcurl's own timer is due, or cancel() wakes it. The
        // timer is asked each time: a data connection just opened may have no socket to watch yet.
        long wait = -1;
        curl_multi_timeout(multi, &wait);
        if (wait < 0 || wait > kLongestPoll)
            wait = kLongestPoll;
        if (watchesNothing(multi)) {
            // libcurl 7.88, just after the EPSV reply, has not yet made the data connection's
            // socket; the next perform does. Measured: one round more always sufficed.
            ++quietRounds;
            if (quietRounds == 1)
                wait = 0;
            else if (quietRounds <= kShortSleeps)
                wait = std::min(wait, 1L);
        } else {
            quietRounds = 0;
        }
        curl_multi_poll(multi, nullptr, 0, int(wait), nullptr);
    }
    if (cancelRequested())
        result.aborted = true;
    if (result.aborted && sftp()) {
        // Letting a cancelled SFTP transfer go closes the remote file and then the SSH session, and
        // both wait for answers: behind the data still in flight, or never on a line that hangs.
        // libcurl 7.88 gives the session a second, then drops it without freeing it (some 125 KB
        // each time). On a shut socket every step fails at once and the session is freed. (While
        // the transfer runs, libcurl names no socket: CURLINFO_ACTIVESOCKET is only set after it.)
        shutSftpConnections();
    }
    // libcurl keeps an SFTP connection after most failures, and lets one go after others.
    if (sftp() && !result.aborted && result.code != CURLE_OK) {
        forgetClosedSockets();
        for (const OpenSocket& open : m_sockets)
            m_peerGone = m_peerGone || peerGone(open.fd);
    }
    // Removing an unfinished transfer closes its connection: that is how a cancel stops it.
    if (!keep || result.aborted || result.code != CURLE_OK)
        curl_multi_remove_handle(multi, easy);
    result.peerGone = m_peerGone;
    // SFTP has no replies to read: its requests are answered when they end.
    if (sftp() && !result.aborted && result.code == CURLE_OK && !m_receivingReported) {
        m_receivingReported = true;
        m_sink(request.loggingIn ? 4 : 7);
    }
    return result;
}

FtpSession::Outcome FtpSession::cancelledOutcome() {
    Outcome outcome;
    outcome.cancelled = true;
    outcome.info = QStringLiteral("Cancelled");
    return outcome;
}

FtpSession::Outcome FtpSession::finish(const Request& request, Performed performed) const {
    if (performed.aborted)
        return cancelledOutcome();
    Outcome outcome;
    const FtpReplyLog& log = request.log;
    // libcurl's SFTP names a connection that ends under a request a generic SSH error (79).
    outcome.connectionLost =
        log.saw(421) || connectionDropped(performed.code) || (sftp() && performed.peerGone);
    if (performed.code == CURLE_OK) {
        outcome.ok = true;
        if (!log.exchanges().empty()) {
            outcome.code = log.exchanges().back().code;
            outcome.info = log.exchanges().back().text;
        }
        outcome.connectionLost = false;
        return outcome;
    }
    // An SFTP server's refusal (no such file, permission denied, a failed quote command) keeps
    // the connection; libcurl's text names the SFTP status.
    if (sftp() && refusedByServer(performed.code)) {
        outcome.connectionLost = false;
        outcome.code = int(performed.code);
        outcome.info = request.error[0] ? QString::fromUtf8(request.error)
                                        : QString::fromUtf8(curl_easy_strerror(performed.code));
        return outcome;
    }
    const FtpExchange* failure = log.lastFailure();
    outcome.cut = outcome.connectionLost || brokenOff(performed.code, failure ? failure->code : 0);
    const QString curlText = request.error[0] ? QString::fromUtf8(request.error)
                                              : QString::fromUtf8(curl_easy_strerror(performed.code));
    // A "421" (the server closing the session) tells more than what libcurl made of it.
    const bool serverSaid = failure && (refusedByServer(performed.code) || failure->code == 421);
    if (request.loggingIn)
        outcome.cause = FailureCause::describe(performed.code, serverSaid ? failure : nullptr, curlText);
    if (serverSaid) {
        outcome.code = failure->code;
        outcome.info = failure->text;
        outcome.sessionLost = failure->code == 421;
        return outcome;
    }
    outcome.sessionLost = true;
    outcome.code = int(performed.code);
    outcome.info = curlText;
    return outcome;
}

template <typename Attempt> FtpSession::Outcome FtpSession::withRetry(Attempt attempt) {
    Outcome outcome = attempt();
    // A server that dropped the idle connection (421, closed socket) gets one fresh try.
    if (!outcome.ok && outcome.connectionLost && !cancelRequested())
        outcome = attempt();
    return outcome;
}

QByteArray FtpSession::rootUrl() const {
    const QByteArray scheme = sftp()                                          ? "sftp://"
                              : m_server.address.scheme == ServerScheme::Ftps ? "ftps://"
                                                                              : "ftp://";
    return scheme + m_server.address.urlAuthority() + '/';
}

QByteArray FtpSession::url(const QString& absolutePath, bool directory) const {
    const QStringList segments = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QByteArray result = rootUrl();
    if (!sftp()) {
        // "%2F" makes the path absolute; with the no-CWD method libcurl sends it whole in the command.
        result += "%2F";
    } else if (!segments.isEmpty() && segments.first() == QLatin1String("~")) {
        // An SFTP URL's path is absolute as it stands; only a first "~" would mean the home
        // directory, so a real directory of that name is reached through "//".
        result += '/';
    }
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            result += '/';
        result += Curl::escapeSegment(wireSegment(segments[i]));
    }
    if (directory && !segments.isEmpty())
        result += '/';
    return result;
}

QByteArray FtpSession::wireSegment(const QString& segment) const {
    if (segment.contains(QChar::ReplacementCharacter)) {
        if (const auto raw = m_rawNames.constFind(segment); raw != m_rawNames.cend())
            return *raw;
    }
    return segment.toUtf8();
}

QByteArray FtpSession::wirePath(const QString& absolutePath) const {
    if (!absolutePath.contains(QChar::ReplacementCharacter))
        return absolutePath.toUtf8();
    QByteArray result;
    const QStringList segments = absolutePath.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            result += '/';
        result += wireSegment(segments[i]);
    }
    return result;
}

bool FtpSession::cancelRequested() const {
    const quint64 job = m_job.load();
    return job != 0 && m_cancelledJob.load() == job;
}

void FtpSession::beginJob(quint64 job, int timeoutSeconds) {
    m_job.store(job);
    m_server.timeoutSeconds = timeoutSeconds;
    m_receivingReported = false;
    m_connectingReported = false;
}

void FtpSession::cancel(quint64 job) {
    m_cancelledJob.store(job);
    m_socketWait.wake();
    std::lock_guard lock(m_multiMutex);
    if (m_multi)
        curl_multi_wakeup(m_multi.get());
}

void FtpSession::close() {
    dropKept(false);
    Curl::Multi replacement(curl_multi_init());
    if (!replacement)
        throw std::bad_alloc();
    Curl::Multi old;
    {
        std::lock_guard lock(m_multiMutex);
        old = std::exchange(m_multi, std::move(replacement));
    }
    old.reset(); // sends QUIT on the connections it held
}

void FtpSession::startLogin(const Server& server) {
    close();
    m_keptRefused = false;
    m_keptBreaks = 0;
    m_server = server;
    m_rawNames.clear();
    m_tls.expect(server.address.host, server.address.port, server.pinned);
}

FtpSession::Login FtpSession::login(const Server& server) {
    startLogin(server);
    if (sftp())
        return loginSftp();
    Request request(*this);
    request.loggingIn = true;
    configure(request, rootUrl());
    curl_easy_setopt(request.easy.get(), CURLOPT_NOBODY, 1L);
    request.quotes.append("*FEAT");
    curl_easy_setopt(request.easy.get(), CURLOPT_QUOTE, request.quotes.get());

    Login login;
    const Performed performed = perform(request);
    login.outcome = finish(request, performed);
    if (!login.outcome.ok) {
        settleFailure(performed.code, &login);
        return login;
    }
    QStringList features;
    if (const FtpExchange* feat = request.log.replyTo("FEAT"); feat && feat->code == 211)
        features = feat->text.split(QLatin1Char('\n'));
    describeLogin(request.easy.get(), features, &login);
    return login;
}

void FtpSession::describeLogin(CURL* easy, const QStringList& features, Login* login) {
    login->outcome.ok = true;
    if (m_tls.sawCertificate()) {
        login->identity = m_tls.identity();
        m_tls.keepSessionCertificate();
    }
    login->encryption = m_tls.version().isEmpty()
                            ? QStringLiteral("Not encrypted: the password was sent in clear")
                            : QStringLiteral("FTP over ") + m_tls.version();
    const char* entry = nullptr;
    curl_easy_getinfo(easy, CURLINFO_FTP_ENTRY_PATH, &entry);
    login->entryPath = RemotePath::resolve(QStringLiteral("/"), entry ? QString::fromUtf8(entry) : QString());
    login->mlsd = std::any_of(features.cbegin(), features.cend(), [](const QString& line) {
        return line.trimmed().startsWith(QLatin1String("MLST"), Qt::CaseInsensitive);
    });
    m_mlsd = login->mlsd;
}

void FtpSession::settleFailure(CURLcode code, Login* login) const {
    Outcome& outcome = login->outcome;
    if ((login->unsettled = refusedIdentity(outcome)))
        return;
    if (code != CURLE_USE_SSL_FAILED)
        return;
    outcome.info = QStringLiteral("The server refused TLS: ") + outcome.info;
    // The connect-failure line says the same as the error text, not a generic TLS failure.
    outcome.cause = FailureCause::line(outcome.info);
}

FtpSession::Outcome FtpSession::list(const QString& dir, bool mlsd, bool ownIdentity, QString* listingText) {
    if (auto refused = refusedPath({dir}))
        return *refused;
    ListingBuffer buffer;
    QString identity;
    const Outcome outcome = withRetry([&] {
        buffer = {};
        Request request(*this);
        configure(request, url(dir, true));
        CURL* easy = request.easy.get();
        // MLST names the directory's own unique fact, which many listings lack: what a walk needs to
        // know the directory again when a link leads back to it.
        const QByteArray mlst = "MLST " + wirePath(dir);
        if (mlsd)
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "MLSD");
        if (mlsd && ownIdentity) {
            request.quotes.append('*' + mlst);
            curl_easy_setopt(easy, CURLOPT_QUOTE, request.quotes.get());
        }
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendToBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &buffer);
        const Performed performed = perform(request);
        if (buffer.tooLarge && !performed.aborted) {
            Outcome tooLarge = localFailure(
                CURLE_WRITE_ERROR, QStringLiteral("The listing is larger than %1 MB; it was not kept.")
                                       .arg(kListingLimit / (1024 * 1024)));
            tooLarge.sessionLost = true; // the transfer was cut: the connection is gone
            return tooLarge;
        }
        if (const FtpExchange* self = request.log.replyTo(mlst);
            mlsd && ownIdentity && self && self->code == 250) {
            // The reply's facts line: " type=dir;...;unique=801e33; /path".
            for (const QString& line : self->text.split(QLatin1Char('\n'))) {
                const qsizetype factsEnd = line.indexOf(QLatin1Char(' '), 1);
                if (line.startsWith(QLatin1Char(' ')) && factsEnd > 1)
                    identity = ListingParser::directoryIdentity(QStringView(line).sliced(1, factsEnd - 1));
            }
        }
        return finish(request, performed);
    });
    if (!outcome.ok)
        return outcome;
    const QByteArray& raw = buffer.data;
    const ListingFormat format = mlsd ? ListingFormat::Mlsd : ListingFormat::List;
    m_rawNames.insert(ListingParser::rawNames(raw, format));
    QSet<QString> linkedDirs;
    const QStringList linkNames = ListingParser::linkNames(raw, format);
    const Outcome links = sftp() ? sftpDirectoryLinks(dir, linkNames, &linkedDirs)
                                 : directoryLinks(dir, linkNames, &linkedDirs);
    if (!links.ok)
        return links;
    *listingText = ListingParser::listingText(raw, format,
                                              [&](const QString& name) { return linkedDirs.contains(name); });
    // The listing's own cdir line names the directory it lists; MLST may answer for a link on the
    // way instead (its own facts), and so counts only where the listing tells nothing.
    m_listingIdentities = ListingParser::entryIdentities(raw, format);
    m_listingFacts = ListingParser::fileFacts(raw, format);
    if (!identity.isEmpty() && !m_listingIdentities.contains(QStringLiteral(".")))
        m_listingIdentities.insert(QStringLiteral("."), identity);
    return outcome;
}

FtpSession::Outcome FtpSession::directoryLinks(const QString& dir, const QStringList& links,
                                               QSet<QString>* directories) {
    // A link leads to a directory when the server can change into it. The server's current
    // directory does not matter to this session, so the probes may move it. They go in batches: one
    // request holds only so many replies, and a cancel is looked at between them.
    Outcome outcome;
    outcome.ok = true;
    qsizetype next = 0;
    qsizetype batch = 500;
    while (next < links.size()) {
        Request request(*this);
        configure(request, rootUrl());
        curl_easy_setopt(request.easy.get(), CURLOPT_NOBODY, 1L);
        QHash<QByteArray, qsizetype> probes;
        const qsizetype end = qMin(links.size(), next + batch);
        for (qsizetype i = next; i < end; ++i) {
            const QByteArray probe = "CWD " + wirePath(RemotePath::join(dir, links[i]));
            probes.insert(probe, i);
            request.quotes.append('*' + probe);
        }
        curl_easy_setopt(request.easy.get(), CURLOPT_QUOTE, request.quotes.get());
        const Performed performed = perform(request);
        if (performed.aborted)
            return finish(request, performed);
        // Replies come in the order sent: the answered probes are the first ones of the batch.
        qsizetype answered = 0;
        for (const FtpExchange& exchange : request.log.exchanges()) {
            const auto probe = probes.constFind(exchange.command);
            if (probe == probes.cend() || exchange.code == 0)
                continue;
            ++answered;
            if (exchange.code >= 200 && exchange.code < 300)
                directories->insert(links[*probe]);
        }
        if (answered == 0) {
            // Not one link could be told apart: the listing would show them as what they are not.
            outcome = finish(request, performed);
            if (outcome.ok) {
                outcome.ok = false;
                outcome.code = 0;
                outcome.info =
                    QStringLiteral("The server did not answer whether its links lead to directories.");
            }
            return outcome;
        }
        next += answered;
        if (performed.code != CURLE_OK)
            batch = qMax<qsizetype>(1, answered / 2); // the request ended early: smaller ones
    }
    return outcome;
}

QString FtpSession::sourceKey(const QString& remote) const {
    return QString::fromUtf8(rootUrl()) + QLatin1Char(' ') + m_server.user + QLatin1Char(' ') + remote;
}

QList<QByteArray> FtpSession::factQuestions(const QString& remote) const {
    const QByteArray path = wirePath(remote);
    if (m_mlsd)
        return {"MLST " + path};
    // SIZE is refused in ASCII mode by some servers.
    return {"TYPE I", "SIZE " + path, "MDTM " + path};
}

RemoteFacts FtpSession::factsFrom(const FtpReplyLog& log, const QList<QByteArray>& questions) {
    RemoteFacts facts;
    const auto answer = [&](const QByteArray& question, int code) -> const FtpExchange* {
        const FtpExchange* reply = log.replyTo(question);
        return reply && reply->code == code ? reply : nullptr;
    };
    if (questions.size() == 1) {
        if (const FtpExchange* mlst = answer(questions[0], 250))
            facts = RemoteFacts::fromMlstReply(mlst->text);
        return facts;
    }
    if (const FtpExchange* size = answer(questions.value(1), 213))
        facts.size = RemoteFacts::sizeFromReply(size->text);
    if (questions.size() > 2) {
        if (const FtpExchange* time = answer(questions[2], 213))
            facts.modified = RemoteFacts::timeFromReply(time->text);
    }
    return facts;
}

FtpSession::Outcome FtpSession::ask(const QList<QByteArray>& questions, RemoteFacts* facts) {
    Request request(*this);
    configure(request, rootUrl());
    curl_easy_setopt(request.easy.get(), CURLOPT_NOBODY, 1L);
    // "*": a refusal keeps the connection; the replies decide.
    for (const QByteArray& question : questions)
        request.quotes.append('*' + question);
    curl_easy_setopt(request.easy.get(), CURLOPT_QUOTE, request.quotes.get());
    const Outcome outcome = finish(request, perform(request));
    if (outcome.ok)
        *facts = factsFrom(request.log, questions);
    return outcome;
}

FtpSession::Outcome FtpSession::askFacts(const QString& remote, RemoteFacts* facts) {
    if (!sftp())
        return ask(factQuestions(remote), facts);
    Request request(*this);
    configure(request, url(remote, false));
    CURL* easy = request.easy.get();
    // The file is opened and its attributes read, not one byte of it.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
    const Performed performed = perform(request);
    *facts = {};
    if (!performed.aborted && refusedByServer(performed.code)) {
        // Not there (or not readable): nothing to continue, as a refused SIZE tells over FTP.
        Outcome outcome;
        outcome.ok = true;
        return outcome;
    }
    const Outcome outcome = finish(request, performed);
    if (outcome.ok)
        *facts = sftpFacts(easy);
    return outcome;
}

RemoteFacts FtpSession::sftpFacts(CURL* easy) {
    RemoteFacts facts;
    curl_off_t size = -1;
    curl_off_t modified = -1;
    // libcurl names no size for an empty file: such a file has nothing to continue.
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    curl_easy_getinfo(easy, CURLINFO_FILETIME_T, &modified);
    if (size > 0)
        facts.size = qint64(size);
    if (modified >= 0)
        facts.modified = QDateTime::fromSecsSinceEpoch(qint64(modified), QTimeZone::utc())
                             .toString(QStringLiteral("yyyyMMddHHmmss"));
    return facts;
}

FtpSession::Outcome FtpSession::get(const QString& remote, const QString& localFile, bool askSize,
                                    qint64 listedSize) {
    if (auto refused = refusedPath({remote}))
        return *refused;
    const PartialDownload partial(localFile, sourceKey(remote));
    return withRetry([&] {
        bool partRefused = false;
        Outcome outcome = getOnce(remote, localFile, askSize, listedSize, partial, &partRefused);
        if (partRefused && !cancelRequested())
            outcome = getOnce(remote, localFile, askSize, listedSize, partial, &partRefused);
        return outcome;
    });
}

FtpSession::Outcome FtpSession::getOnce(const QString& remote, const QString& localFile, bool askSize,
                                        qint64 listedSize, const PartialDownload& partial,
                                        bool* partRefused) {
    const auto cannotWrite = [&](const StagedFile& file) {
        return localFailure(CURLE_WRITE_ERROR,
                            QStringLiteral("Cannot write %1: %2").arg(localFile, file.errorString()));
    };
    // Written beside the local file and moved into place only when the whole file arrived. A
    // link there is replaced itself, as the local file commands replace one: writing through it
    // would change a file outside the chosen directory. A large file is written into its part,
    // which a break leaves for the next download of the same file to continue; a part that
    // another transfer holds, or anything else under the part's name, leaves this one to stage
    // afresh.
    StagedFile staging(localFile);
    const std::optional<RemoteFacts> recorded = partial.recorded();
    const bool keepsPart = (recorded || listedSize >= PartialDownload::kWorthKeeping) &&
                           staging.openPart(partial.partPath(), partial.recordedPart());
    if (!keepsPart && !staging.open())
        return cannotWrite(staging);

    RemoteFacts facts;
    qint64 offset = keepsPart ? staging.size() : 0;
    if (offset > 0 && recorded) {
        // The part continues only the file it was part of, as the server describes it now.
        const Outcome asked = askFacts(remote, &facts);
        if (!asked.ok)
            return asked;
        if (facts != *recorded || offset > facts.size)
            offset = 0;
    } else {
        offset = 0;
    }
    // The server's file may have been replaced by another of the same size within the same second:
    // the download starts again before the part's end, and continues only where the bytes up to it
    // are the part's.
    QByteArray overlap;
    if (offset > 0) {
        const std::optional<QByteArray> tail =
            partTail(partial.partPath(), staging.fd(), offset, qMin(offset, kResumeOverlap));
        if (tail)
            overlap = *tail;
        else
            offset = 0;
    }
    if (keepsPart && offset == 0) {
        facts = {};
        partial.forget();
        if (!staging.discard())
            return cannotWrite(staging);
    }
    const qint64 from = offset - overlap.size();

    Outcome outcome;
    qint64 total = offset;
    {
        Request request(*this);
        configure(request, url(remote, false));
        CURL* easy = request.easy.get();
        DownloadSink sink{staging, {}, overlap};
        QList<QByteArray> questions;
        if (keepsPart && offset == 0) {
            // The facts come in the same request, before the data: a part is kept only with them.
            // Over SFTP libcurl reads the file's attributes before its first byte.
            if (sftp()) {
                curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
            } else {
                questions = factQuestions(remote);
                for (const QByteArray& question : questions)
                    request.quotes.append('*' + question);
                curl_easy_setopt(easy, CURLOPT_QUOTE, request.quotes.get());
            }
            sink.beforeFirst = [&] {
                facts = sftp() ? sftpFacts(easy) : factsFrom(request.log, questions);
                if (facts.known()) {
                    partial.record(facts, staging.identity());
                    request.knownTotal = facts.size;
                }
            };
        }
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
        if (offset > 0) {
            // REST before the part's end (over SFTP a seek in the opened file); libcurl asks the
            // size first and refuses an offset beyond it.
            if (from > 0)
                curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(from));
            request.base = from;
            request.knownTotal = facts.size;
        } else if (!askSize && !(keepsPart && sftp())) {
            // No SIZE before RETR unless asked: one round trip less for every file; the progress
            // takes the size the server names as the data starts, and the whole count when the
            // file is complete.
            curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        }
        watchProgress(request, false);
        const Performed performed = perform(request);
        outcome = finish(request, performed);
        curl_off_t received = 0;
        curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        total = from + qint64(received);
        if (offset > 0 && !outcome.ok && !outcome.cancelled &&
            (sink.mismatch || performed.code == CURLE_FTP_COULDNT_USE_REST ||
             performed.code == CURLE_BAD_DOWNLOAD_RESUME)) {
            // The part is of another file, or the server will not continue (REST refused, or its
            // size is below the part's): the part goes, and the whole file comes next.
            partial.forget();
            staging.discard();
            *partRefused = true;
            return outcome;
        }
        // Less than the server announced is a cut transfer, whatever its last reply said; with the
        // facts known, so is any other count.
        const qint64 expected = facts.known() ? facts.size : request.announcedSize;
        if (outcome.ok && (facts.known() ? total != expected : offset == 0 && expected > total)) {
            outcome = localFailure(
                CURLE_PARTIAL_FILE,
                QStringLiteral("Only %1 of %2 bytes of %3 arrived.").arg(total).arg(expected).arg(remote));
            outcome.cut = true;
        }
        if (outcome.ok && m_progress && (total != request.reportedDone || request.announcedSize != total))
            m_progress(total, total);
    }
    if (!outcome.ok) {
        // What arrived stays for the next download only when its record says what it belongs to.
        const bool kept = keepsPart && facts.known() && staging.size() > 0 && staging.size() <= facts.size &&
                          partial.recorded() == facts;
        if (keepsPart && !kept) {
            partial.forget();
            staging.discard();
        }
        // A break is worth one more attempt at once, which continues the part.
        if (kept && !outcome.cancelled)
            outcome.connectionLost = true;
        return outcome;
    }
    // A replaced file keeps its permissions.
    if (!staging.commit(StagedFile::keptMode(localFile), false))
        return cannotWrite(staging);
    if (keepsPart)
        partial.forget();
    return outcome;
}

FtpSession::Outcome FtpSession::readRange(const QString& remote, qint64 offset, qint64 length,
                                          QByteArray* data) {
    if (auto refused = refusedPath({remote}))
        return *refused;
    if (offset < 0 || length <= 0)
        return localFailure(CURLE_BAD_FUNCTION_ARGUMENT, QStringLiteral("No bytes were asked for."));
    if (!sftp() && !m_keptRefused) {
        if (std::optional<Outcome> kept = readRangeKept(remote, offset, length, data))
            return *kept;
    }
    RangeBuffer buffer;
    buffer.wanted = length;
    Outcome outcome = withRetry([&] {
        buffer.data.clear();
        Request request(*this);
        configure(request, url(remote, false));
        CURL* easy = request.easy.get();
        // libcurl sends REST for the offset, stops after the range's last byte and sends ABOR. The
        // replies that follow an ABOR differ between servers, so it then closes the connection.
        const QByteArray range = QByteArray::number(offset) + '-' + QByteArray::number(offset + length - 1);
        curl_easy_setopt(easy, CURLOPT_RANGE, range.constData());
        // From the start no SIZE is needed (one round trip less); REST needs it.
        if (offset == 0)
            curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendToRange);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &buffer);
        return finish(request, perform(request));
    });
    if (outcome.ok)
        *data = std::move(buffer.data);
    return outcome;
}

struct FtpSession::KeptReader {
    KeptReader(FtpSession& session, CURLM* multi) : request(session), multi(multi) {}
    ~KeptReader() {
        if (cut) {
            curl_socket_t socket = CURL_SOCKET_BAD;
            if (curl_easy_getinfo(request.easy.get(), CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
                socket != CURL_SOCKET_BAD)
                ::shutdown(socket, SHUT_RDWR);
        }
        // Leaving the multi handle closes the connect-only connection (QUIT where it still works).
        control.reset();
        curl_multi_remove_handle(multi, request.easy.get());
    }
    KeptReader(const KeptReader&) = delete;
    KeptReader& operator=(const KeptReader&) = delete;

    Request request;
    CURLM* multi;
    bool cut = false;
    std::unique_ptr<FtpKeptControl> control;
};

bool FtpSession::openKept(bool* cancelled) {
    // The connection of the session's own login is let go: a server may count sessions per user.
    close();
    auto kept = std::make_unique<KeptReader>(*this, m_multi.get());
    Request& request = kept->request;
    configure(request, rootUrl());
    CURL* easy = request.easy.get();
    // libcurl connects and logs in, TLS as configured, and then leaves the connection to us.
    curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(
        easy, CURLOPT_DEBUGFUNCTION,
        +[](CURL* handle, curl_infotype type, char* data, size_t size, void* userData) {
            // Only while libcurl sends is its connection at hand to ask for its TLS.
            if (type == CURLINFO_HEADER_OUT) {
                curl_tlssessioninfo* info = nullptr;
                if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &info) == CURLE_OK && info &&
                    info->backend == CURLSSLBACKEND_OPENSSL)
                    static_cast<Request*>(userData)->tls = info->internals;
            }
            return onDebug(handle, type, data, size, userData);
        });
    const Performed performed = perform(request, true);
    *cancelled = performed.aborted;
    if (performed.aborted || performed.code != CURLE_OK)
        return false;
    // Data connections are protected where the control asked for it and the server agreed.
    const FtpExchange* protection = request.log.replyTo("PROT P");
    const bool protectedData = protection && protection->code / 100 == 2;
    if (protectedData && !request.tls)
        return false;
    kept->control = std::make_unique<FtpKeptControl>(
        easy, protectedData ? static_cast<ssl_st*>(request.tls) : nullptr, m_socketWait);
    m_kept = std::move(kept);
    return true;
}

FtpSession::Login FtpSession::loginForRanges(const Server& server) {
    if (server.address.isSftp())
        return login(server);
    startLogin(server);
    Login login;
    bool cancelled = false;
    QList<QByteArray> lines;
    const auto stopped = [this] { return cancelRequested(); };
    // The reads' TYPE I goes with the login, which may run ahead of them (FtpCommand::open).
    if (!openKept(&cancelled) ||
        m_kept->control->features(&lines, stopped, m_server.timeoutSeconds) != FtpKeptControl::Status::Done ||
        m_kept->control->binary(stopped, m_server.timeoutSeconds) != FtpKeptControl::Status::Done) {
        if (cancelled || cancelRequested()) {
            dropKept(true);
            login.outcome = cancelledOutcome();
            return login;
        }
        // libcurl's own login tells what went wrong (a certificate to ask about, a refused password),
        // and its reads are taken from now on.
        Login usual = this->login(server);
        m_keptRefused = true;
        return usual;
    }
    QStringList features;
    for (const QByteArray& line : std::as_const(lines))
        features.append(QString::fromUtf8(line));
    describeLogin(m_kept->request.easy.get(), features, &login);
    return login;
}

void FtpSession::dropKept(bool cut) {
    if (!m_kept)
        return;
    m_kept->cut = cut;
    m_kept.reset();
}

std::optional<FtpSession::Outcome> FtpSession::readRangeKept(const QString& remote, qint64 offset,
                                                             qint64 length, QByteArray* data) {
    Outcome outcome;
    if (!m_kept) {
        bool stopped = false;
        if (!openKept(&stopped)) {
            if (stopped)
                return cancelledOutcome();
            // The login failed on our connection: libcurl's path tells why, and is taken from now on.
            m_keptRefused = true;
            return std::nullopt;
        }
    }
    QByteArray bytes;
    const FtpKeptControl::Result read = m_kept->control->readRange(
        wirePath(remote), offset, length, &bytes, [this] { return cancelRequested(); },
        m_server.timeoutSeconds);
    outcome.code = read.code;
    outcome.info = read.text;
    switch (read.status) {
    case FtpKeptControl::Status::Done:
        outcome.ok = true;
        *data = std::move(bytes);
        if (!m_receivingReported) {
            m_receivingReported = true;
            m_sink(7);
        }
        return outcome;
    case FtpKeptControl::Status::Refused:
        return outcome;
    case FtpKeptControl::Status::Cancelled:
        dropKept(true);
        return cancelledOutcome();
    case FtpKeptControl::Status::TimedOut:
        dropKept(true);
        outcome.sessionLost = true;
        outcome.code = int(CURLE_OPERATION_TIMEDOUT);
        outcome.info = QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
        return outcome;
    case FtpKeptControl::Status::Broken:
        break;
    }
    // The server said something a kept control cannot go on from: this read takes libcurl's path,
    // and so do all of this login's reads once that happened twice.
    dropKept(true);
    if (++m_keptBreaks >= 2)
        m_keptRefused = true;
    return std::nullopt;
}

FtpSession::Outcome FtpSession::put(const QString& localFile, const QString& remote) {
    if (auto refused = refusedPath({remote}))
        return *refused;
    // Opened without waiting and checked before any read: a FIFO or a device would block the
    // worker where no cancel reaches it.
    const int fd = ::open(QFile::encodeName(localFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return localFailure(
            CURLE_READ_ERROR,
            QStringLiteral("Cannot read %1: %2").arg(localFile, QString::fromLocal8Bit(strerror(errno))));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return localFailure(CURLE_READ_ERROR,
                            QStringLiteral("Cannot read %1: not a regular file").arg(localFile));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile source;
    if (!source.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return localFailure(CURLE_READ_ERROR,
                            QStringLiteral("Cannot read %1: %2").arg(localFile, source.errorString()));
    }
    const QString target = sourceKey(remote);
    return withRetry([&] {
        qint64 from = 0;
        // An upload of ours that broke: the server's partial file is continued when its size is
        // no more than what was sent (anything else there is not ours, or not whole: start over).
        if (const std::optional<qint64> sent = PartialUploads::sentBefore(target, localFile)) {
            RemoteFacts there;
            const Outcome asked =
                sftp() ? askFacts(remote, &there) : ask({"TYPE I", "SIZE " + wirePath(remote)}, &there);
            if (!asked.ok)
                return asked;
            if (there.size > 0 && there.size <= *sent && there.size <= source.size())
                from = there.size;
            // The partial file may have been changed since, its size kept: it is continued only
            // where it still ends as ours does there.
            bool same = false;
            if (from > 0) {
                const Outcome compared = sameTail(remote, source, from, &same);
                if (!compared.ok)
                    return compared;
            }
            if (!same)
                from = 0;
        }
        if (!source.seek(from))
            return localFailure(CURLE_READ_ERROR,
                                QStringLiteral("Cannot read %1: %2").arg(localFile, source.errorString()));
        Request request(*this);
        configure(request, url(remote, false));
        CURL* easy = request.easy.get();
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &readFromFile);
        curl_easy_setopt(easy, CURLOPT_READDATA, &source);
        // Over SFTP libcurl opens the server's file to append and also moves the handle to where the
        // part ends, which a server that ignores the append flag needs; it takes the whole size and
        // seeks the source itself.
        const bool seeks = from > 0 && sftp();
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE,
                         curl_off_t(seeks ? source.size() : source.size() - from));
        if (seeks) {
            curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(from));
            curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &seekInFile);
            curl_easy_setopt(easy, CURLOPT_SEEKDATA, &source);
        } else if (from > 0) {
            curl_easy_setopt(easy, CURLOPT_APPEND, 1L); // APPE: the rest after what the server holds
        }
        if (from > 0) {
            request.base = from;
            request.knownTotal = source.size();
        }
        watchProgress(request, true);
        Outcome outcome = finish(request, perform(request));
        if (outcome.ok && !sftp())
            outcome = heldWhole(remote, source.size());
        // What was read of the local file is the most the server can hold of it. (libcurl's count of
        // bytes sent can be less: over SFTP it counts what the server acknowledged, and a break
        // loses the acknowledgements of writes that did arrive.)
        const qint64 handedOver = source.pos();
        if (outcome.ok) {
            PartialUploads::forget(target);
        } else if (handedOver > 0) {
            PartialUploads::remember(target, localFile, handedOver);
            // A break is worth one more attempt at once, which continues the server's part.
            if (!outcome.cancelled)
                outcome.connectionLost = true;
        }
        return outcome;
    });
}

FtpSession::Outcome FtpSession::heldWhole(const QString& remote, qint64 size) {
    // A server may call an upload complete whose data connection broke after our last bytes had
    // left for the socket's buffers; the size it holds tells. One without SIZE is taken at its word.
    RemoteFacts there;
    Outcome outcome = ask({"TYPE I", "SIZE " + wirePath(remote)}, &there);
    if (!outcome.ok || there.size < 0 || there.size >= size) {
        outcome.ok = true;
        return outcome;
    }
    outcome =
        localFailure(CURLE_PARTIAL_FILE, QStringLiteral("Only %1 of %2 bytes of %3 arrived at the server.")
                                             .arg(there.size)
                                             .arg(size)
                                             .arg(remote));
    outcome.cut = true;
    return outcome;
}

FtpSession::Outcome FtpSession::sameTail(const QString& remote, QFile& source, qint64 end, bool* same) {
    *same = false;
    const qint64 length = qMin(end, kResumeOverlap);
    const qint64 start = end - length;
    if (!source.seek(start))
        return localFailure(
            CURLE_READ_ERROR,
            QStringLiteral("Cannot read %1: %2").arg(source.fileName(), source.errorString()));
    const QByteArray ours = source.read(length);
    if (ours.size() != length)
        return localFailure(
            CURLE_READ_ERROR,
            QStringLiteral("Cannot read %1: %2").arg(source.fileName(), source.errorString()));
    // The stretch is the end of the server's file: the read ends with it, and the connection stays.
    TailBuffer theirs;
    theirs.wanted = length;
    Request request(*this);
    configure(request, url(remote, false));
    CURL* easy = request.easy.get();
    if (start > 0)
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(start));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendToTail);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &theirs);
    const Performed performed = perform(request);
    if (!performed.aborted &&
        (theirs.longer || refusedByServer(performed.code) || performed.code == CURLE_BAD_DOWNLOAD_RESUME)) {
        // Longer or shorter than it was a moment ago, or not to be read (an upload-only
        // directory): not known to be ours, so it is replaced.
        Outcome outcome;
        outcome.ok = true;
        return outcome;
    }
    const Outcome outcome = finish(request, performed);
    *same = outcome.ok && theirs.data == ours;
    return outcome;
}

FtpSession::Outcome FtpSession::quoteOnce(const QByteArray& command, Expect expect) {
    Request request(*this);
    configure(request, rootUrl());
    curl_easy_setopt(request.easy.get(), CURLOPT_NOBODY, 1L);
    // "*": a refusal keeps the connection; the reply below decides.
    request.quotes.append('*' + command);
    curl_easy_setopt(request.easy.get(), CURLOPT_QUOTE, request.quotes.get());
    Outcome outcome = finish(request, perform(request));
    if (!outcome.ok)
        return outcome;
    const FtpExchange* reply = request.log.replyTo(command);
    const int code = reply ? reply->code : 0;
    const bool accepted = expect == Expect::Continue ? code == 350 : (code >= 200 && code < 300);
    outcome.code = code;
    outcome.info = reply ? reply->text : QStringLiteral("No reply from the server");
    if (!accepted) {
        outcome.ok = false;
        outcome.connectionLost = code == 0 || code == 421;
        outcome.sessionLost = outcome.connectionLost;
    }
    return outcome;
}

FtpSession::Outcome FtpSession::quote(const QByteArray& command) {
    return withRetry([&] { return quoteOnce(command, Expect::Success); });
}

FtpSession::Outcome FtpSession::remove(const QString& remote) {
    if (auto refused = refusedPath({remote}))
        return *refused;
    if (sftp())
        return sftpQuote(SftpCommands::remove(wirePath(remote)));
    return quote("DELE " + wirePath(remote));
}

FtpSession::Outcome FtpSession::makeDirectory(const QString& remote) {
    if (auto refused = refusedPath({remote}))
        return *refused;
    if (sftp())
        return sftpQuote(SftpCommands::makeDirectory(wirePath(remote)));
    return quote("MKD " + wirePath(remote));
}

FtpSession::Outcome FtpSession::rename(const QString& from, const QString& to) {
    if (auto refused = refusedPath({from, to}))
        return *refused;
    if (sftp())
        return sftpQuote(SftpCommands::rename(wirePath(from), wirePath(to)));
    // RNTO only follows a 350 to RNFR; a dropped connection repeats the pair.
    return withRetry([&] {
        Outcome outcome = quoteOnce("RNFR " + wirePath(from), Expect::Continue);
        return outcome.ok ? quoteOnce("RNTO " + wirePath(to), Expect::Success) : outcome;
    });
}

// SFTP ----------------------------------------------------------------------------------------------

void FtpSession::configureSsh(CURL* easy) const {
    // A password logs in by password (or keyboard-interactive, as servers with PAM ask for it); an
    // empty one tries the keys of the user's SSH agent (SSH_AUTH_SOCK), and nothing else.
    const long methods =
        m_server.password.isEmpty() ? CURLSSH_AUTH_AGENT : (CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD);
    curl_easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES, methods);
    // Every new connection shows its host key to the check before any credential is sent; without
    // the callback libcurl would accept any key.
    curl_easy_setopt(easy, CURLOPT_SSH_HOSTKEYFUNCTION, &HostKeyCheck::onHostKey);
    curl_easy_setopt(easy, CURLOPT_SSH_HOSTKEYDATA, &m_hostKey);
    // Larger writes keep more SFTP requests in flight.
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kSftpUploadBuffer);
}

FtpSession::Login FtpSession::loginSftp() {
    m_hostKey.expect(m_server.address.host, m_server.address.port, m_server.pinned);
    Request request(*this);
    request.loggingIn = true;
    configure(request, rootUrl());
    curl_easy_setopt(request.easy.get(), CURLOPT_NOBODY, 1L);
    Login login;
    const Performed performed = perform(request);
    login.outcome = finish(request, performed);
    if (login.unsettled = refusedIdentity(login.outcome); login.unsettled)
        return login;
    if (!login.outcome.ok) {
        if (!login.outcome.cancelled)
            login.outcome.cause = FailureCause::describeSsh(performed.code, m_hostKey.keySeen(),
                                                            m_server.password.isEmpty(), login.outcome.info);
        return login;
    }
    const char* home = nullptr;
    curl_easy_getinfo(request.easy.get(), CURLINFO_FTP_ENTRY_PATH, &home);
    login.entryPath = RemotePath::resolve(QStringLiteral("/"), home ? QString::fromUtf8(home) : QString());
    login.encryption = QStringLiteral("SFTP");
    login.identity = m_hostKey.accepted();
    m_mlsd = false;
    return login;
}

std::optional<UnsettledIdentity> FtpSession::refusedIdentity(Outcome& outcome) const {
    const std::optional<UnsettledIdentity>& unsettled = sftp() ? m_hostKey.unsettled() : m_tls.unsettled();
    if (!unsettled || outcome.ok || outcome.cancelled)
        return std::nullopt;
    outcome.sessionLost = true;
    outcome.connectionLost = false;
    // What was refused first, then libcurl's own words.
    const bool certificate = !sftp();
    if (unsettled->changed())
        outcome.info = certificate ? QStringLiteral("The server's identity changed: ")
                                   : QStringLiteral("Host key changed: ");
    else
        outcome.info = certificate ? QStringLiteral("The server's certificate is not trusted: ")
                                   : QStringLiteral("The server's host key is not trusted: ");
    outcome.info += unsettled->presented.reasons.join(QStringLiteral("; "));
    outcome.cause = FailureCause::line(outcome.info);
    return unsettled;
}

FtpSession::Outcome FtpSession::sftpQuote(const QByteArray& command) {
    return withRetry([&] {
        Request request(*this);
        configure(request, rootUrl());
        curl_easy_setopt(request.easy.get(), CURLOPT_NOBODY, 1L);
        request.quotes.append(command);
        curl_easy_setopt(request.easy.get(), CURLOPT_QUOTE, request.quotes.get());
        return finish(request, perform(request));
    });
}

FtpSession::Outcome FtpSession::sftpDirectoryLinks(const QString& dir, const QStringList& links,
                                                   QSet<QString>* directories) {
    // A link leads to a directory when it opens as one. SFTP has no cheaper question that libcurl
    // asks, and links are few.
    for (const QString& link : links) {
        ListingBuffer ignored;
        Request request(*this);
        configure(request, url(RemotePath::join(dir, link), true));
        curl_easy_setopt(request.easy.get(), CURLOPT_WRITEFUNCTION, &appendToBuffer);
        curl_easy_setopt(request.easy.get(), CURLOPT_WRITEDATA, &ignored);
        const Performed performed = perform(request);
        if (performed.aborted)
            return finish(request, performed);
        if (performed.code == CURLE_OK)
            directories->insert(link);
        else if (!refusedByServer(performed.code))
            return finish(request, performed); // the connection failed, not the probe
    }
    Outcome outcome;
    outcome.ok = true;
    return outcome;
}
