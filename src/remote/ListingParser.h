#pragma once

#include "remote/RemoteFacts.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

// What the server sent: MLSD facts lines, or LIST lines (Unix "ls -l", DOS/IIS).
enum class ListingFormat { Mlsd, List };

struct ListingEntry {
    // Link: a symbolic link whose line does not tell whether it leads to a directory.
    enum class Type { File, Directory, Link };

    QString name;
    Type type = Type::File;

    bool operator==(const ListingEntry&) const = default;
};
Q_DECLARE_TYPEINFO(ListingEntry, Q_RELOCATABLE_TYPE);

// Turns a server's directory listing into the control's listing text. Tolerant: a line it cannot
// read is skipped, never the whole listing.
namespace ListingParser {

// The entry one line names; nothing for "total" lines, "." and "..", and lines it cannot read.
std::optional<ListingEntry> parseLine(QStringView line, ListingFormat format);

// Every entry of a raw listing (UTF-8, lines ended by LF or CR LF), in the order received.
QList<ListingEntry> parse(const QByteArray& raw, ListingFormat format);

// The control's listing text: one name a line, each line ended by CR LF, directory names ending
// with "/". Links still unresolved are listed as files.
QString listingText(const QList<ListingEntry>& entries);

// The same text straight from a raw listing, without keeping the entries: the path for long
// listings. `linkIsDirectory` tells for each link whether it leads to a directory (none: it does not).
QString listingText(const QByteArray& raw, ListingFormat format,
                    const std::function<bool(const QString& name)>& linkIsDirectory = {});

// The names of the links in a raw listing, whose kind the lines do not tell.
QStringList linkNames(const QByteArray& raw, ListingFormat format);

// The raw bytes of every name that is not valid UTF-8, under the name the listing text shows (its
// bad bytes as U+FFFD), so that such a name can still be sent back to the server.
QHash<QString, QByteArray> rawNames(const QByteArray& raw, ListingFormat format);

// What tells a directory apart whatever path leads to it, for each directory or link entry that
// gives it, by name: the MLSD `unique` fact ("unique:801e33"), or the target a LIST line names for
// a link ("target:../photos"). Walks use it to end on link cycles. The listed directory's own
// identity, where a listing learns it (the `unique` fact of an MLSD `cdir` line), goes under ".".
QHash<QString, QString> entryIdentities(const QByteArray& raw, ListingFormat format);

// The size and time of change of every file entry of a raw listing, by name: the time as the server
// wrote it (MLSD's `modify` fact, or the date columns of LIST), enough to tell a changed file.
QHash<QString, RemoteFacts> fileFacts(const QByteArray& raw, ListingFormat format);

// The `unique` fact of an MLSD or MLST line of facts as an identity ("unique:801e33"); "" when the
// facts hold none.
QString uniqueFact(QStringView facts);

// The `unique` fact of facts that describe a directory itself (type "dir" or "cdir"); "" for any
// other: a server may answer MLST of a link with the link's own facts, which name no directory.
QString directoryIdentity(QStringView facts);

} // namespace ListingParser
