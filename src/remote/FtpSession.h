#pragma once

#include "remote/CurlHandles.h"
#include "remote/HostKeyCheck.h"
#include "remote/ListingParser.h"
#include "remote/RemoteFacts.h"
#include "remote/ServerAddress.h"
#include "remote/ServerIdentity.h"
#include "remote/SocketWait.h"
#include "remote/TlsPeer.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

// One FTP server session on libcurl: the connection is kept between operations and paths are always
// sent absolute, so the server's own current directory never matters. Every operation blocks the
// thread that calls it (the control's worker); only cancel() may be called from another thread.
class FtpReplyLog;
class PartialDownload;
class QFile;

class FtpSession {
public:
    struct Server {
        ServerAddress address;
        QString user;
        QString password;
        int timeoutSeconds = 60; // 0: no limit
        // The identity trusted for this server (see ServerIdentity::fingerprint; for a certificate
        // also an earlier version's key hash); empty: for TLS, the system's authorities decide.
        QString pinned;
    };

    struct Outcome {
        bool ok = false;
        bool cancelled = false;
        bool sessionLost = false;    // failed with the connection (time-out, closed): log in anew
        bool connectionLost = false; // "421" or a connection closed under the command: worth one retry
        int code = 0;                // the deciding reply's code, or libcurl's error number
        QString info;                // that reply's text, or libcurl's description
        // The server or the line broke the command off (a 421, 425 or 426, a reset, a stalled data
        // connection, a file cut short): a later attempt may well succeed.
        bool cut = false;
        // Why a connect or login failed, one line for the user (see FailureCause); empty otherwise.
        // Set where the failure is decided; a cause set before finish() is kept.
        QString cause;
    };

    struct Login {
        Outcome outcome;
        QString entryPath; // the login directory, absolute
        bool mlsd = false; // the server offers MLSD
        // What the connection's security is, as the padlock's tool tip says it (see Inet::Encryption).
        QString encryption;
        // The login stopped before any credential was sent: the server's identity needs the user.
        std::optional<UnsettledIdentity> unsettled;
        // What the server showed and the login accepted; nothing over plain FTP.
        std::optional<ServerIdentity> identity;
    };

    // Receives the states 2, 3, 4 of a login and 7 of a command, on the calling thread.
    using StateSink = std::function<void(int state)>;

    // Receives the bytes moved so far and the file's size (-1 when unknown) during a transfer, at
    // most ten times a second and once more when the whole file has moved, on the calling thread.
    using ProgressSink = std::function<void(qint64 done, qint64 total)>;

    explicit FtpSession(StateSink sink);
    void setProgressSink(ProgressSink sink) { m_progress = std::move(sink); }
    ~FtpSession(); // closes the connection

    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Closes earlier connections and logs in anew.
    Login login(const Server& server);
    // The same for a session that reads ranges (readRange): its one login is the kept control's,
    // not libcurl's first and the kept control's next. Where the kept control cannot log in, login()
    // runs and tells why.
    Login loginForRanges(const Server& server);
    // Absolute paths only (see RemotePath::resolve). `ownIdentity`: the directory's own identity is
    // asked for where the listing may lack it (MLST, one reply more).
    Outcome list(const QString& dir, bool mlsd, bool ownIdentity, QString* listingText);
    // `askSize`: SIZE is sent before RETR, so that the progress knows the file's size from the start.
    // A file of at least PartialDownload::kWorthKeeping bytes (`listedSize`, -1: unknown) keeps its
    // part when the download breaks; a kept part is continued (REST, over SFTP a seek) while the
    // server's file is the same. An upload that broke continues the server's partial file (APPE,
    // over SFTP a write from where it ends; see PartialUploads).
    Outcome get(const QString& remote, const QString& localFile, bool askSize = false,
                qint64 listedSize = -1);
    // At most `length` bytes of the file from `offset` on, into `data`: fewer when the file ends
    // first. The server stops sending once they arrived, so the start of a large file costs little
    // more than its bytes. Over FTP the control connection is kept for the next read (see
    // FtpKeptControl); where the server does not play along, each read logs in anew.
    Outcome readRange(const QString& remote, qint64 offset, qint64 length, QByteArray* data);
    Outcome put(const QString& localFile, const QString& remote);
    Outcome remove(const QString& remote);
    Outcome makeDirectory(const QString& remote);
    Outcome rename(const QString& from, const QString& to);
    // Sends QUIT and closes the connection.
    void close();
    // The server of the last login offers MLSD.
    bool offersMlsd() const { return m_mlsd; }
    // The identities of the entries of the last listing (see ListingParser::entryIdentities).
    QHash<QString, QString> takeListingIdentities() { return std::exchange(m_listingIdentities, {}); }
    // The facts of the files of the last listing (see ListingParser::fileFacts).
    QHash<QString, RemoteFacts> takeListingFacts() { return std::exchange(m_listingFacts, {}); }

    // Operations from here on belong to `job`; a cancel names the job it stops, so that a cancel
    // never carries over to a later command.
    // A command whose connection had to be made again and met a certificate or an SSH host key that
    // is not the one trusted (or the one the session saw at its login) failed as a login does: its
    // outcome then says so, and the identity is returned for the user to be asked about. Nothing
    // otherwise.
    std::optional<UnsettledIdentity> refusedIdentity(Outcome& outcome) const;

    void beginJob(quint64 job, int timeoutSeconds);
    void cancel(quint64 job);

    struct Request;

    // A listing larger than this is refused rather than held: a server may send without end.
    static constexpr qsizetype kListingLimit = qsizetype(256) * 1024 * 1024;
    // A transfer continued from where it broke first compares this much before that point, the
    // local bytes with the server's: the same size and time of change do not prove the same file.
    static constexpr qint64 kResumeOverlap = 64 * 1024;

private:
    struct Performed {
        CURLcode code = CURLE_OK;
        bool aborted = false;
        bool peerGone = false; // a connection the request ended had been closed by the other end
    };
    enum class Expect { Success, Continue }; // 2xx, or the 350 of RNFR

    void configure(Request& request, const QByteArray& url) const;
    void configureTls(CURL* easy) const;
    // Names the cause of a failed login that TLS decided, and records an identity to ask about.
    // Closes earlier connections and forgets what belonged to their login.
    void startLogin(const Server& server);
    void settleFailure(CURLcode code, Login* login) const;
    // A login's directory, security and MLSD from its handle and the lines of its FEAT reply.
    void describeLogin(CURL* easy, const QStringList& features, Login* login);
    // `keep`: a connect-only request that succeeded stays in the multi handle, its connection open.
    Performed perform(Request& request, bool keep = false);
    static Outcome cancelledOutcome();
    Outcome finish(const Request& request, Performed performed) const;
    Outcome quoteOnce(const QByteArray& command, Expect expect);
    // Sends the questions (a refusal keeps the connection) and reads the facts their replies give.
    Outcome ask(const QList<QByteArray>& questions, RemoteFacts* facts);
    // The file's size and modification time as the server reports them now: over FTP the answers to
    // factQuestions(), over SFTP the file's attributes. A file that is not there has no facts.
    Outcome askFacts(const QString& remote, RemoteFacts* facts);
    // The commands that ask a file's size and modification time, and what their replies tell.
    QList<QByteArray> factQuestions(const QString& remote) const;
    static RemoteFacts factsFrom(const FtpReplyLog& log, const QList<QByteArray>& questions);
    // Names a remote file for the notes of broken transfers: server, user and path.
    QString sourceKey(const QString& remote) const;
    // `partRefused`: the kept part could not be continued (the server's bytes before its end are
    // others, or it will not continue); it is gone, and the next attempt fetches the whole file.
    Outcome getOnce(const QString& remote, const QString& localFile, bool askSize, qint64 listedSize,
                    const PartialDownload& partial, bool* partRefused);
    Outcome quote(const QByteArray& command);
    // Whether the server's file ends, at `end`, with the same stretch of bytes as `source` has
    // before `end` (see kResumeOverlap): `same` is false where it cannot be read or holds more.
    // After an upload the server called complete: a failure, cut, when it holds less than `size`.
    Outcome heldWhole(const QString& remote, qint64 size);
    Outcome sameTail(const QString& remote, QFile& source, qint64 end, bool* same);
    Outcome directoryLinks(const QString& dir, const QStringList& links, QSet<QString>* directories);
    QByteArray url(const QString& absolutePath, bool directory) const;
    QByteArray wirePath(const QString& absolutePath) const;
    QByteArray wireSegment(const QString& segment) const;
    QByteArray rootUrl() const;
    bool cancelRequested() const;

    template <typename Attempt> Outcome withRetry(Attempt attempt);

    // Ranged reads on a kept control; nothing when this read is to take libcurl's own path.
    struct KeptReader;
    std::optional<Outcome> readRangeKept(const QString& remote, qint64 offset, qint64 length,
                                         QByteArray* data);
    // Logs in a control of our own; false when the read is cancelled or the login failed.
    bool openKept(bool* cancelled);
    // `cut`: the connection is shut first, so that closing it waits for nothing from the server.
    void dropKept(bool cut);

    // SFTP (sftp:// addresses): the same requests over libssh2, with libcurl's quote commands.
    bool sftp() const { return m_server.address.isSftp(); }
    void configureSsh(CURL* easy) const;
    Login loginSftp();
    Outcome sftpQuote(const QByteArray& command);
    // What libcurl read of an SFTP file's attributes in this request (with CURLOPT_FILETIME, from
    // its start).
    static RemoteFacts sftpFacts(CURL* easy);
    Outcome sftpDirectoryLinks(const QString& dir, const QStringList& links, QSet<QString>* directories);

    static int onDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* request);
    static int onProgress(void* request, curl_off_t downloadTotal, curl_off_t downloaded,
                          curl_off_t uploadTotal, curl_off_t uploaded);
    void watchProgress(Request& request, bool upload);
    static curl_socket_t onOpenSocket(void* request, curlsocktype purpose, curl_sockaddr* address);
    static int onCloseSocket(void* session, curl_socket_t socket);
    void forgetClosedSockets();
    // Ends a cancelled SFTP transfer's connection at once, see perform().
    void shutSftpConnections();

    StateSink m_sink;
    ProgressSink m_progress;
    Server m_server;
    // Outlives the connections (declared before m_multi): their TLS contexts point at it.
    TlsPeer m_tls;
    // The sockets libcurl opened for this session (declared before m_multi: closing its connections
    // reports here). Only the worker that performs touches it.
    struct OpenSocket {
        curl_socket_t fd;
        dev_t device;
        ino_t inode; // tells the socket from a later one with the same number
    };
    std::vector<OpenSocket> m_sockets;
    bool m_peerGone = false; // since the start of the request performed
    std::mutex m_multiMutex; // guards m_multi against a concurrent wake-up
    Curl::Multi m_multi;
    // Wakes the waits of the kept control and its data connections on a cancel.
    SocketWait m_socketWait;
    // Inside m_multi: dropped before it.
    std::unique_ptr<KeptReader> m_kept;
    bool m_keptRefused = false; // ranged reads take libcurl's path until the next login
    int m_keptBreaks = 0;       // kept controls that broke since the login
    std::atomic<quint64> m_job{0};
    std::atomic<quint64> m_cancelledJob{0};
    bool m_mlsd = false;
    // Names listed that are not valid UTF-8, by their shown form: a command sends their own bytes.
    QHash<QString, QByteArray> m_rawNames;
    QHash<QString, QString> m_listingIdentities;
    // The SSH host key every new connection of the session must present; libcurl reports to it.
    mutable HostKeyCheck m_hostKey;
    QHash<QString, RemoteFacts> m_listingFacts;
    bool m_receivingReported = false;
    bool m_connectingReported = false;
};
