#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

// A file written beside its destination under a short hidden name and moved over it only when it
// is complete, so that a failure or a cancel leaves an existing file as it was; removed unless it
// was moved into place. Failures return false and keep the system's error number.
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

    // Fails with EISDIR when a directory, or a link to one, stands at the destination: a file never
    // takes its place.
    bool open();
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
    int m_error = 0;
};
