#pragma once

#include <QString>

// A download's target written beside it under a fresh name and moved into place only when the
// whole file has arrived, so a failed or cancelled transfer leaves an existing file as it was.
// Unlike QSaveFile it does not force the data to the disk before the move: a download of many
// small files would wait for the disk once per file, and the move alone keeps the old file whole.
class StagedFile {
public:
    explicit StagedFile(QString target);
    ~StagedFile(); // removes the staging file unless committed

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    // Closes the staging file and moves it over the target.
    bool commit();
    QString errorString() const { return m_error; }

private:
    bool fail();

    QString m_target;
    QString m_staging;
    int m_fd = -1;
    bool m_committed = false;
    QString m_error;
};
