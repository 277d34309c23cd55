#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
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

} // namespace ListingParser
