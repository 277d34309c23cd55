#pragma once

#include <QString>

// One command of the FTP control, its arguments kept as separate values so that names holding
// spaces pass through unchanged.
struct FtpCommand {
    enum class Kind { List, Cdup, Get, Put, Delete, Rename, Mkdir, Quit, ReadRange, Open };

    Kind kind = Kind::List;
    QString first;
    QString second;
    // Get: the file's size is asked for before it is fetched, so that the progress can tell it from
    // the start also where the server does not name it (one round trip more).
    bool askSize = false;
    // A GET's remote file size as the listing showed it (-1: not known). A file this large is worth
    // continuing after a break (see PartialDownload).
    qint64 size = -1;
    // List: the directory's own identity is wanted too (Inet::ListingIdentities' "."), which some
    // servers tell only in a reply of its own (MLST): what a walk needs to know a directory again.
    bool ownIdentity = false;
    // A ranged read: where it starts and how many bytes at most.
    qint64 offset = 0;
    qint64 length = 0;

    static FtpCommand list(const QString& path = {});
    static FtpCommand listWithOwnIdentity(const QString& path);
    static FtpCommand cdup();
    static FtpCommand get(const QString& remote, const QString& localFile, qint64 listedSize = -1);
    static FtpCommand getWithSize(const QString& remote, const QString& localFile);
    static FtpCommand put(const QString& localFile, const QString& remote);
    static FtpCommand remove(const QString& remote);
    static FtpCommand rename(const QString& from, const QString& to);
    static FtpCommand mkdir(const QString& name);
    static FtpCommand quit();
    // At most `length` bytes of `remote` from `offset` on, kept in memory (Inet::ReceivedData); the
    // server stops sending after them. It has no text form.
    static FtpCommand readRange(const QString& remote, qint64 offset, qint64 length);
    // Logs in (when the control is not logged in yet) and does nothing more, for a control that will
    // read ranges: its login is the one those reads keep. It has no text form.
    static FtpCommand open();

    // The text form "GET a b": the command word in any letter case, arguments separated by single
    // spaces. A command of one argument takes the rest of the text ("dir my photos/"); those of two
    // take two words. Unknown commands and wrong argument counts raise error 5.
    static FtpCommand parse(const QString& text);

    bool operator==(const FtpCommand&) const = default;
};
