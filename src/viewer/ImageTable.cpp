/*
 * Builds a directory's table of image files. With the "*.*" pattern, names are dropped by their
 * last three characters and, given a check, files that do not open as pictures are dropped, tested
 * in parallel. Under any other pattern every name is kept. Each row keeps the full path, the
 * name's index in the given list and its own row index. findPath looks a path up.
 */
#include "viewer/ImageTable.h"

#include "platform/LocalPath.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <numeric>

namespace {
const QString kAllFiles = QStringLiteral("*.*");
}

bool ImageTable::skippedByEnding(const QString& fullPath) {
    static const QSet<QString> endings{QStringLiteral("EXE"), QStringLiteral("COM"), QStringLiteral("DLL"),
                                       QStringLiteral("RES"), QStringLiteral("OCX"), QStringLiteral("SYS"),
                                       QStringLiteral("BAT"), QStringLiteral("TXT"), QStringLiteral("RTF"),
                                       QStringLiteral("LOG"), QStringLiteral("ERR"), QStringLiteral("INI"),
                                       QStringLiteral("MDB")};
    // Any name ending in those letters matches, dot or not: "a.txt" and "A.TXT" alike.
    return endings.contains(fullPath.right(3).toUpper());
}

ImageTable ImageTable::build(const QString& directory, const QStringList& fileNames, const QString& pattern,
                             const PictureCheck& opensAsPicture) {
    ImageTable table;
    const bool allFiles = pattern == kAllFiles;
    QList<qsizetype> candidates;
    candidates.reserve(fileNames.size());
    for (qsizetype i = 0; i < fileNames.size(); ++i) {
        if (!allFiles || !skippedByEnding(LocalPath::join(directory, fileNames.at(i))))
            candidates.append(i);
    }
    // Starting at 1 keeps every candidate when no check runs.
    QList<char> taken(candidates.size(), 1);
    if (allFiles && opensAsPicture) {
        // Opening every file is the slow part of a build: the files are tried side by side.
        QList<qsizetype> slots(candidates.size());
        std::iota(slots.begin(), slots.end(), 0);
        // Each task writes only its own slot; blockingMap returns once all are done.
        QtConcurrent::blockingMap(slots, [&](qsizetype slot) {
            taken[slot] =
                opensAsPicture(LocalPath::join(directory, fileNames.at(candidates.at(slot)))) ? 1 : 0;
        });
    }
    // Rows follow list order, whatever order the checks finished in.
    for (qsizetype slot = 0; slot < candidates.size(); ++slot) {
        if (!taken.at(slot))
            continue;
        const qsizetype i = candidates.at(slot);
        // The third field equals the row's own index.
        table.m_rows.append({LocalPath::join(directory, fileNames.at(i)), i, table.m_rows.size()});
    }
    return table;
}

// Exact comparison; the first match, or −1.
qsizetype ImageTable::findPath(const QString& fullPath) const {
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        if (m_rows.at(k).FullPath == fullPath)
            return k;
    }
    return -1;
}
