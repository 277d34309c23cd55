#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

// A file written beside its destination under a short hidden name and moved over it only when it
// is complete, so that a failure or a cancel leaves an existing file as it was; removed unless it
// was moved into place. Failures return false and keep the system's error number.
//
// A part (openPart) is the same under a name the caller chose, kept when it is not moved into
// place, so that a later transfer can continue it; nothing half-written stands under the final name
// either way.
class StagedFile {
public:
    explicit StagedFile(const QString& destination);
    ~StagedFile();

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // What a replacement keeps of what stands at `destination`: the permissions of a regular file.
    // A link is replaced itself, never written through, so nothing of its target is kept; nothing
    // is kept when nothing stands there either.
    static std::optional<mode_t> keptMode(const QString& destination);

    // Which file is open: what a record notes of the part it made, to know it again.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };

    // Fails with EISDIR when a directory, or a link to one, stands at the destination: a file never
    // takes its place.
    bool open();
    // Opens the part at `partPath` (beside the destination) to continue from its end, or makes it
    // new. Only the part `noted` names is continued, and only while it is a regular file of this
    // user under no other name that no other transfer holds. A part of ours that nothing vouches
    // for is replaced by a new one. Anything else there (a link, a second name of a file, someone
    // else's file, a pipe) is never opened, written or removed, and neither is a part in use: this
    // fails (EEXIST) and the caller stages afresh.
    bool openPart(const QString& partPath, std::optional<Identity> noted);
    // The file open now.
    std::optional<Identity> identity() const;
    // The bytes the part holds (for a part just opened: where it continues).
    qint64 size() const;
    // Empties the file: what it held does not count any more (a part left empty is removed).
    bool discard();
    int fd() const { return m_fd; }
    bool write(const char* data, qint64 size);
    // Gives the file `mode` (when set), forces it to the disk when `durable`, closes it and moves it
    // over the destination. A download of many small files skips the forcing: it would wait for the
    // disk once per file, and the move alone keeps the old file whole.
    bool commit(std::optional<mode_t> mode, bool durable);

    int error() const { return m_error; }
    QString errorString() const;

private:
    bool fail();

    QByteArray m_destination;
    QByteArray m_staging;
    int m_fd = -1;
    bool m_committed = false;
    bool m_kept = false; // a part: left in place when not committed
    int m_error = 0;
};
