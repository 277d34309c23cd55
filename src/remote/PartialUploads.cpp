/*
 * Keeps notes of broken uploads in one data file, one tab-separated line per upload, so that a
 * later upload of the same unchanged local file to the same target learns how many bytes went
 * before. Each public call takes the one mutex and reads the whole file; remember and forget
 * rewrite it whole through StagedFile. readNotes drops lines it cannot parse and notes older than
 * kKeptDays, so these vanish at the next write. remember keeps at most one note per target.
 */
#include "remote/PartialUploads.h"

#include "platform/Directories.h"
#include "platform/StagedFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <mutex>
#include <sys/stat.h>

namespace {

// Every connection of a parallel transfer notes its uploads from its own thread.
std::mutex g_mutex;
// At most 4 MiB of notes is read; lines past it are ignored.
constexpr qint64 kFileLimit = 4 * 1024 * 1024;
// Only the newest 1000 notes are written back.
constexpr int kMostNotes = 1000;

// when: the time the note was taken; sent: bytes sent; size and modifiedNs: the local file as it
// was then.
struct Note {
    qint64 when = 0; // seconds since the epoch
    qint64 sent = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QString local;
    QString target;

    // Paths are percent-encoded, so a tab or newline in a path (a tab becomes "%09") cannot break
    // the six-field layout.
    QString line() const {
        return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
            .arg(when)
            .arg(sent)
            .arg(size)
            .arg(modifiedNs)
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(local)),
                 QString::fromLatin1(QUrl::toPercentEncoding(target)));
    }
    static std::optional<Note> parse(const QString& line) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 6)
            return std::nullopt;
        Note note;
        bool ok[4] = {};
        note.when = fields[0].toLongLong(&ok[0]);
        note.sent = fields[1].toLongLong(&ok[1]);
        note.size = fields[2].toLongLong(&ok[2]);
        note.modifiedNs = fields[3].toLongLong(&ok[3]);
        note.local = QUrl::fromPercentEncoding(fields[4].toLatin1());
        note.target = QUrl::fromPercentEncoding(fields[5].toLatin1());
        // A note needs all four numbers and a positive byte count; zero sent bytes is no part
        // worth continuing.
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || note.sent <= 0)
            return std::nullopt;
        return note;
    }
};

QString notesPath() {
    return Directories::dataFile(QStringLiteral("partial-uploads"));
}

// stat follows links, so a link is judged by the file it leads to. With tv_sec 10 and tv_nsec 5
// the time is 10000000005 nanoseconds.
bool localFacts(const QString& path, qint64* size, qint64* modifiedNs) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *size = st.st_size;
    *modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

// The notes still young enough, oldest first.
QList<Note> readNotes() {
    QList<Note> notes;
    QFile file(notesPath());
    if (!file.open(QIODevice::ReadOnly))
        return notes;
    const qint64 oldest = QDateTime::currentSecsSinceEpoch() - qint64(PartialUploads::kKeptDays) * 24 * 3600;
    for (const QString& line : QString::fromUtf8(file.read(kFileLimit)).split(u'\n', Qt::SkipEmptyParts)) {
        if (const auto note = Note::parse(line); note && note->when >= oldest)
            notes.append(*note);
    }
    return notes;
}

void writeNotes(QList<Note> notes) {
    // Notes are appended as they come, so dropping from the front drops the oldest first.
    while (notes.size() > kMostNotes)
        notes.removeFirst();
    QString text;
    for (const Note& note : std::as_const(notes))
        text += note.line() + u'\n';
    const QByteArray bytes = text.toUtf8();
    StagedFile file(notesPath());
    // A note that cannot be kept only means the next upload starts over.
    if (file.open() && file.write(bytes.constData(), bytes.size()))
        file.commit(0600, false);
}

} // namespace

namespace PartialUploads {

// A note holds only when target, local path, size and modification time all match; since remember
// keeps one note per target, at most one matches.
std::optional<qint64> sentBefore(const QString& target, const QString& localFile) {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    if (!localFacts(localFile, &size, &modifiedNs))
        return std::nullopt;
    // The local file is examined before the lock is taken; only the shared notes file needs it.
    const std::lock_guard lock(g_mutex);
    for (const Note& note : readNotes()) {
        if (note.target == target && note.local == localFile && note.size == size &&
            note.modifiedNs == modifiedNs)
            return note.sent;
    }
    return std::nullopt;
}

void remember(const QString& target, const QString& localFile, qint64 sent) {
    Note note;
    if (sent <= 0 || !localFacts(localFile, &note.size, &note.modifiedNs))
        return;
    note.when = QDateTime::currentSecsSinceEpoch();
    note.sent = sent;
    note.local = localFile;
    note.target = target;
    const std::lock_guard lock(g_mutex);
    QList<Note> notes = readNotes();
    // Any earlier note for this target goes, whichever local file it named.
    notes.removeIf([&](const Note& old) { return old.target == target; });
    notes.append(note);
    writeNotes(notes);
}

void forget(const QString& target) {
    const std::lock_guard lock(g_mutex);
    QList<Note> notes = readNotes();
    // The file is rewritten only when a note was removed.
    if (notes.removeIf([&](const Note& old) { return old.target == target; }) > 0)
        writeNotes(notes);
}

} // namespace PartialUploads
