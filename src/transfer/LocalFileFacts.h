#pragma once

#include <QDateTime>
#include <QString>

// What the local list shows of a file.
struct LocalFileFacts {
    qint64 size = 0;
    QDateTime created; // birth time where the file system keeps it, else the last change
    QString type;      // description of the file's type, such as "JPEG image"

    // Reads the facts of a file; raises 53 "File not found" when there is no such file (any more).
    static LocalFileFacts read(const QString& path);
};
