#include "catalog/PhotologStore.h"

#include "database/Database.h"
#include "database/DatabaseErrors.h"
#include "database/TextComparison.h"

#include <QStringView>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {
const QString Lookup =
    QStringLiteral("SELECT * FROM [photolog] WHERE [fpath] = ? AND [filnm] = ? AND [serverip] = ?");
const QString Append =
    QStringLiteral("INSERT INTO [photolog] ([serverip], [fpath], [filnm]) VALUES (?, ?, ?)");
const QString ServerRows = QStringLiteral("SELECT [fpath], [filnm] FROM [photolog] WHERE [serverip] = ?");

// A photo as the catalogue tells one from another: directory and name, each compared as the
// columns compare (NOCASE). Sorting a long list spends its time comparing names, so each carries
// its first 16 units folded, packed to compare at once; see `compare`.
struct Photo {
    QStringView directory;
    QStringView name;
    quint64 head[2] = {0, 0};
    bool headed = false; // the name's first 16 units (all of them when fewer) are ASCII

    Photo(QStringView directory_, QStringView name_) : directory(directory_), name(name_) {
        const qsizetype units = std::min<qsizetype>(name.size(), 16);
        for (qsizetype i = 0; i < units; ++i) {
            const char16_t c = name[i].unicode();
            if (c >= 0x80)
                return;
            const quint64 folded = (c >= 'A' && c <= 'Z') ? c + 32 : c;
            head[i / 8] |= folded << (56 - 8 * (i % 8));
        }
        headed = true;
    }
};

// Two heads that differ order their names as the collation does: up to the first difference both
// names are ASCII and equal when folded, and there the folded units (or the end of the shorter
// name, packed as 0) decide. Equal heads, or a name beyond ASCII, leave it to the collation itself.
int compare(const Photo& a, const Photo& b) {
    if (a.headed && b.headed && (a.head[0] != b.head[0] || a.head[1] != b.head[1])) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0] ? -1 : 1;
        return a.head[1] < b.head[1] ? -1 : 1;
    }
    const int byName = TextComparison::compareNoCase(a.name, b.name);
    return byName != 0 ? byName : TextComparison::compareNoCase(a.directory, b.directory);
}

Photo split(QStringView entry) {
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    return {entry.first(slash + 1), entry.sliced(slash + 1)};
}

// What a lookup per found photo would tell, decided once for the whole list with the columns' own
// comparison: the found photos in groups of equal ones, and whether the catalogue holds each group
// for the server. 200,000 lookups cost more than the inserts they guard.
class FoundPhotos {
public:
    FoundPhotos(const QStringList& found, Recordset serverRows) : m_group(size_t(found.size())) {
        std::vector<Photo> photos;
        photos.reserve(size_t(found.size()));
        for (const QString& entry : found)
            photos.push_back(split(entry));
        std::vector<qsizetype> order(photos.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return compare(photos[size_t(a)], photos[size_t(b)]) < 0;
        });

        const std::vector<Photo> known = sortedRows(serverRows);
        size_t k = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            const Photo& photo = photos[size_t(order[i])];
            if (i == 0 || compare(photos[size_t(order[i - 1])], photo) != 0) {
                while (k < known.size() && compare(known[k], photo) < 0)
                    ++k;
                m_catalogued.push_back(k < known.size() && compare(known[k], photo) == 0);
            }
            m_group[size_t(order[i])] = qsizetype(m_catalogued.size() - 1);
        }
    }

    // The group of the found entry at `index`: one per distinct photo.
    qsizetype group(qsizetype index) const { return m_group[size_t(index)]; }
    bool catalogued(qsizetype group) const { return m_catalogued[size_t(group)]; }
    void setCatalogued(qsizetype group) { m_catalogued[size_t(group)] = true; }

private:
    // The server's rows, their texts kept in one buffer.
    std::vector<Photo> sortedRows(Recordset& rows) {
        std::vector<qsizetype> ends;
        for (; !rows.eof(); rows.moveNext()) {
            m_rowTexts.append(rows.field(QStringLiteral("fpath")));
            ends.push_back(m_rowTexts.size());
            m_rowTexts.append(rows.field(QStringLiteral("filnm")));
            ends.push_back(m_rowTexts.size());
        }
        std::vector<Photo> known;
        known.reserve(ends.size() / 2);
        const QStringView texts(m_rowTexts);
        for (size_t i = 0; i < ends.size(); i += 2) {
            const qsizetype start = i == 0 ? 0 : ends[i - 1];
            known.push_back(
                {texts.sliced(start, ends[i] - start), texts.sliced(ends[i], ends[i + 1] - ends[i])});
        }
        std::sort(known.begin(), known.end(),
                  [](const Photo& a, const Photo& b) { return compare(a, b) < 0; });
        return known;
    }

    QString m_rowTexts;
    std::vector<qsizetype> m_group;
    std::vector<bool> m_catalogued;
};
} // namespace

PhotologStore::PhotologStore(Database& database) : m_lookup(database, Lookup), m_append(database, Append) {}

bool PhotologStore::addIfMissing(const QString& server, const QString& directory, const QString& name) {
    if (m_lookup.hasRows({directory, name, server}))
        return false;
    append(server, directory, name);
    return true;
}

void PhotologStore::append(const QString& server, const QString& directory, const QString& name) {
    m_append.execute({server, directory, name});
}

std::pair<QString, QString> splitFoundEntry(const QString& entry) {
    const Photo photo = split(entry);
    return {photo.directory.toString(), photo.name.toString()};
}

CatalogAdditions addMissingPhotos(Database& database, const QString& server, const QStringList& found,
                                  const std::function<void(const QString&, int)>& added) {
    PhotologStore store(database);
    CatalogAdditions result;
    // One transaction for the whole phase: a commit per row would cost a disk sync each. Whatever
    // ends the phase early (an error, a cancel from the callback) keeps the rows added so far. The
    // server's rows are read inside it, so no other program adds one unseen.
    DatabaseTransaction transaction(database);
    try {
        FoundPhotos photos(found, database.openRecordset(ServerRows, {server}));
        for (qsizetype i = 0; i < found.size(); ++i) {
            const qsizetype group = photos.group(i);
            if (photos.catalogued(group))
                continue;
            const QString& entry = found[i];
            const auto [directory, name] = splitFoundEntry(entry);
            try {
                store.append(server, directory, name);
            } catch (const AppError& error) {
                if (error.number() != DatabaseError::FieldTooSmall)
                    throw;
                result.tooLong.append({entry, error.description()});
                continue;
            }
            photos.setCatalogued(group);
            result.added.append(entry);
            if (added)
                added(entry, int(result.added.size()));
        }
    } catch (...) {
        transaction.commit();
        throw;
    }
    transaction.commit();
    return result;
}
