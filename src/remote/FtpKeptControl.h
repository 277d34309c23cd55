#pragma once

#include "remote/SocketWait.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <curl/curl.h>
#include <functional>
#include <sys/socket.h>

struct ssl_st;
struct ssl_session_st;

// An FTP control connection kept between ranged reads, so that reading the start of many files
// costs no new login each: libcurl logs in (with everything the session configures, TLS included)
// and leaves the connection to us (CURLOPT_CONNECT_ONLY); this class speaks the commands of a ranged
// read on it and opens the data connections itself (FtpDataLink).
//
// Every byte the server sends is untrusted: replies are parsed strictly, a line and a reply have a
// bounded length, and anything unexpected ends the use of this control (Status::Broken) rather
// than guessing what the server meant.
class FtpKeptControl {
public:
    enum class Status {
        Done,      // the bytes arrived; the control stays usable
        Refused,   // the server refused the file in a proper reply; the control stays usable
        Cancelled, // the job was cancelled
        TimedOut,  // the server went quiet for the job's time-out
        Broken,    // the control is not to be used again
    };
    struct Result {
        Status status = Status::Broken;
        int code = 0; // the server's reply that decided, when one did
        QString text; // that reply's text
    };

    // `easy`: a connect-only handle whose login libcurl finished. `dataTls`: the control's TLS
    // connection when its data connections are protected too (PROT P), else null.
    FtpKeptControl(CURL* easy, ssl_st* dataTls, SocketWait& wait);
    ~FtpKeptControl();
    FtpKeptControl(const FtpKeptControl&) = delete;
    FtpKeptControl& operator=(const FtpKeptControl&) = delete;

    // At most `length` bytes of the file at `wirePath` (absolute, the server's own bytes) from
    // `offset` on, into `data`; fewer when the file ends first. The data connection is closed once
    // they arrived and the transfer's final reply read.
    Result readRange(const QByteArray& wirePath, qint64 offset, qint64 length, QByteArray* data,
                     const std::function<bool()>& stopped, int seconds);

    // The lines of the server's FEAT reply between its first and its last (none when the server
    // names no features). Not Done: the server offered nothing readable, or the control broke.
    Status features(QList<QByteArray>* lines, const std::function<bool()>& stopped, int seconds);
    // Binary transfers from now on (TYPE I, once).
    Status binary(const std::function<bool()>& stopped, int seconds);

    // A line longer than this, or a reply of more lines, is not a server speaking FTP.
    static constexpr qsizetype kLineLimit = 4096;
    static constexpr int kReplyLineLimit = 100;

private:
    struct Reply {
        int code = 0;
        QByteArray text; // the first line's text (after the code)
    };
    Status send(const QByteArray& line);
    Status readLine(QByteArray* line);
    // `lines`, when given, receives the lines of a reply of several lines between its first and last.
    Status readReply(Reply* reply, QList<QByteArray>* lines = nullptr);
    // Sends `command` and reads its reply.
    Status exchange(const QByteArray& command, Reply* reply);
    // The data port the server opened for the next transfer, at the control's own peer address.
    Status passive(sockaddr_storage* address, socklen_t* size, Result* refusal);
    Status waitFor(short events);
    static Status fromWait(SocketWait::Result waited);

    CURL* m_easy;
    ssl_st* m_dataTls;
    SocketWait& m_wait;
    int m_socket = -1;
    std::function<bool()> m_stopped; // of the call under way
    int m_seconds = 0;
    QByteArray m_received;               // what arrived and was not read as a reply line yet
    bool m_binary = false;               // TYPE I was sent
    bool m_noEpsv = false;               // the server refused EPSV: PASV from then on
    ssl_session_st* m_session = nullptr; // the TLS session the next data connection resumes (owned)
};
