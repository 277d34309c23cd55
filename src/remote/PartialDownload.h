#pragma once

#include "platform/StagedFile.h"
#include "remote/RemoteFacts.h"

#include <QString>
#include <optional>

// The part of a download kept beside its target when the download breaks (a cut connection, a
// cancel, the program ending), and beside it the record of what it is a part of: the server and
// remote path (`source`), the remote file's facts, and which file the part itself is. A later
// download of the same file continues the part while the record matches what the server reports,
// the part is still the file the record names and it is less than a week old; anything else starts
// over. Both are hidden files of this user in the target's directory, named after the target, so
// that they move, and go, with it.
class PartialDownload {
public:
    // Below this size a break costs little and the facts would cost a round trip per file: such a
    // download keeps no part.
    static constexpr qint64 kWorthKeeping = qint64(1) << 20;
    static constexpr int kKeptDays = 7;

    PartialDownload(const QString& target, const QString& source);

    QString partPath() const { return m_part; }
    // The facts the record holds, when it is this source's and its part is younger than a week.
    std::optional<RemoteFacts> recorded() const;
    // The part the same record names (to open it with StagedFile::openPart).
    std::optional<StagedFile::Identity> recordedPart() const;
    // Writes the record of the part open as `part` whole (false when it could not be written: the
    // part is then not kept).
    bool record(const RemoteFacts& facts, std::optional<StagedFile::Identity> part) const;
    void forget() const;

    // Removes the parts and records in `dir` that are older than a week.
    static void removeStale(const QString& dir);

private:
    struct Record {
        RemoteFacts facts;
        StagedFile::Identity part;
    };
    std::optional<Record> read() const;

    QString m_part;
    QString m_record;
    QString m_source;
};
