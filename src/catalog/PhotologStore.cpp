#include "catalog/PhotologStore.h"

#include "database/Database.h"
#include "database/DatabaseErrors.h"
#include "database/TextComparison.h"

#include <QSet>
#include <QStringView>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {
const QString Lookup =
    QStringLiteral("SELECT * FROM [photolog] WHERE [fpath] = ? AND [filnm] = ? AND [serverip] = ?");
const QString Append =
    QStringLiteral("INSERT INTO [photolog] ([serverip], [fpath], [filnm]) VALUES (?, ?, ?)");
// The server's rows of some names: what one batch of found photos is decided against.
QString serverRowsNamed(qsizetype names) {
    QString statement =
        QStringLiteral("SELECT [fpath], [filnm] FROM [photolog] WHERE [serverip] = ? AND [filnm] IN (?");
    statement.reserve(statement.size() + 3 * names);
    for (qsizetype i = 1; i < names; ++i)
        statement += QStringLiteral(", ?");
    return statement + QLatin1Char(')');
}

// A photo as the catalogue tells one from another: directory and name, each compared as the
// columns compare (NOCASE).
struct Photo {
    QStringView directory;
    QStringView name;
};

int compare(const Photo& a, const Photo& b) {
    const int byName = TextComparison::compareNoCase(a.name, b.name);
    return byName != 0 ? byName : TextComparison::compareNoCase(a.directory, b.directory);
}

Photo split(QStringView entry) {
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    return {entry.first(slash + 1), entry.sliced(slash + 1)};
}

// What sorting a long list of photos compares: the first 16 units of the name folded and packed,
// and which photo it stands for. Two heads that differ order their photos as the collation does: up
// to the first difference both names are ASCII and equal when folded, and there the folded units (or
// the end of the shorter name, packed as 0) decide. Equal heads, or a name beyond ASCII (marked by
// the top bit, which no ASCII unit sets), leave it to the collation itself.
struct SortKey {
    quint64 head[2] = {0, 0};
    qsizetype photo = 0;

    static constexpr quint64 NotAscii = quint64(1) << 63;

    SortKey(QStringView name, qsizetype photo_) : photo(photo_) {
        const qsizetype units = std::min<qsizetype>(name.size(), 16);
        for (qsizetype i = 0; i < units; ++i) {
            const char16_t c = name[i].unicode();
            if (c >= 0x80) {
                head[0] = NotAscii;
                head[1] = 0;
                return;
            }
            const quint64 folded = TextComparison::foldAscii(c);
            head[i / 8] |= folded << (56 - 8 * (i % 8));
        }
    }
};

// The collation's order of the photos two keys stand for, from the heads when they tell.
template <typename PhotoOfA, typename PhotoOfB>
int compare(const SortKey& a, const SortKey& b, PhotoOfA photoOfA, PhotoOfB photoOfB) {
    const bool headed = ((a.head[0] | b.head[0]) & SortKey::NotAscii) == 0;
    if (headed && a.head[0] != b.head[0])
        return a.head[0] < b.head[0] ? -1 : 1;
    if (headed && a.head[1] != b.head[1])
        return a.head[1] < b.head[1] ? -1 : 1;
    return compare(photoOfA(a.photo), photoOfB(b.photo));
}

// What a lookup per found photo would tell, decided once for a batch of them with the columns' own
// comparison: the found photos in groups of equal ones, and whether the catalogue holds each group
// for the server. 200,000 lookups cost more than the inserts they guard.
class FoundPhotos {
public:
    // `found` must outlive this: its photos are views into it.
    FoundPhotos(const QStringList& found, Recordset serverRows) : m_group(size_t(found.size())) {
        m_found.reserve(size_t(found.size()));
        for (const QString& entry : found)
            m_found.push_back(split(entry));
        auto foundPhoto = [this](qsizetype i) { return m_found[size_t(i)]; };
        auto knownPhoto = [this](qsizetype i) { return m_rows[size_t(i)]; };
        std::vector<SortKey> keys;
        keys.reserve(size_t(found.size()));
        for (qsizetype i = 0; i < found.size(); ++i)
            keys.emplace_back(foundPhoto(i).name, i);
        std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
            return compare(a, b, foundPhoto, foundPhoto) < 0;
        });

        readRows(serverRows);
        std::vector<SortKey> known;
        known.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            known.emplace_back(m_rows[i].name, qsizetype(i));
        std::sort(known.begin(), known.end(), [&](const SortKey& a, const SortKey& b) {
            return compare(a, b, knownPhoto, knownPhoto) < 0;
        });

        size_t k = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i == 0 || compare(keys[i - 1], keys[i], foundPhoto, foundPhoto) != 0) {
                while (k < known.size() && compare(known[k], keys[i], knownPhoto, foundPhoto) < 0)
                    ++k;
                m_catalogued.push_back(k < known.size() &&
                                       compare(known[k], keys[i], knownPhoto, foundPhoto) == 0);
            }
            m_group[size_t(keys[i].photo)] = qsizetype(m_catalogued.size() - 1);
        }
    }

    // The found entry at `index` as directory and name.
    const Photo& photo(qsizetype index) const { return m_found[size_t(index)]; }
    // The group of the found entry at `index`: one per distinct photo.
    qsizetype group(qsizetype index) const { return m_group[size_t(index)]; }
    bool catalogued(qsizetype group) const { return m_catalogued[size_t(group)]; }
    void setCatalogued(qsizetype group) { m_catalogued[size_t(group)] = true; }

private:
    // The server's rows, their texts kept in one buffer.
    void readRows(Recordset& rows) {
        std::vector<qsizetype> ends;
        for (; !rows.eof(); rows.moveNext()) {
            m_rowTexts.append(rows.field(QStringLiteral("fpath")));
            ends.push_back(m_rowTexts.size());
            m_rowTexts.append(rows.field(QStringLiteral("filnm")));
            ends.push_back(m_rowTexts.size());
        }
        m_rows.reserve(ends.size() / 2);
        const QStringView texts(m_rowTexts);
        for (size_t i = 0; i < ends.size(); i += 2) {
            const qsizetype start = i == 0 ? 0 : ends[i - 1];
            m_rows.push_back(
                {texts.sliced(start, ends[i] - start), texts.sliced(ends[i], ends[i + 1] - ends[i])});
        }
    }

    std::vector<Photo> m_found;
    QString m_rowTexts;
    std::vector<Photo> m_rows;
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

void PhotologStore::append(QStringView server, QStringView directory, QStringView name) {
    m_append.executeTexts({server, directory, name});
}

std::pair<QString, QString> splitFoundEntry(const QString& entry) {
    const Photo photo = split(entry);
    return {photo.directory.toString(), photo.name.toString()};
}

MissingPhotos::MissingPhotos(Database& database, QString server, Receivers receivers)
    : m_database(database), m_server(std::move(server)), m_receivers(std::move(receivers)), m_store(database),
      m_transaction(database) {
    m_batch.reserve(BatchSize);
}

void MissingPhotos::add(const QString& entry) {
    m_batch.append(entry);
    if (m_batch.size() < BatchSize)
        return;
    // A database error keeps the rows appended so far, as it does at the end; a cancel during the
    // walk keeps none, as a walk that never ended.
    try {
        decide();
    } catch (const AppError&) {
        m_transaction.commit();
        throw;
    }
}

void MissingPhotos::finish() {
    // Whatever ends the last batch early (an error, a cancel from a receiver) keeps the rows
    // appended so far.
    try {
        decide();
    } catch (...) {
        m_transaction.commit();
        throw;
    }
    m_transaction.commit();
}

void MissingPhotos::decide() {
    const QStringList batch = std::exchange(m_batch, {});
    m_batch.reserve(BatchSize);
    if (batch.isEmpty())
        return;
    // The catalogue's rows of these names, read inside the transaction: rows earlier batches
    // appended count, and no other program adds one unseen.
    QSet<QString> distinct;
    QVariantList values{m_server};
    for (const QString& entry : batch) {
        const QString name = entry.sliced(entry.lastIndexOf(QLatin1Char('/')) + 1);
        if (!distinct.contains(name)) {
            distinct.insert(name);
            values.append(name);
        }
    }
    FoundPhotos photos(batch, m_database.openRecordset(serverRowsNamed(values.size() - 1), values));
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const qsizetype group = photos.group(i);
        if (photos.catalogued(group))
            continue;
        const QString& entry = batch[i];
        const Photo& photo = photos.photo(i);
        try {
            m_store.append(m_server, photo.directory, photo.name);
        } catch (const AppError& error) {
            if (error.number() != DatabaseError::FieldTooSmall)
                throw;
            if (m_receivers.tooLong)
                m_receivers.tooLong({entry, error.description()});
            continue;
        }
        photos.setCatalogued(group);
        ++m_added;
        if (m_receivers.added)
            m_receivers.added(entry, m_added);
    }
}

CatalogAdditions addMissingPhotos(Database& database, const QString& server, const QStringList& found,
                                  const std::function<void(const QString&, int)>& added) {
    CatalogAdditions result;
    MissingPhotos photos(database, server,
                         {.added =
                              [&](const QString& entry, int count) {
                                  result.added.append(entry);
                                  if (added)
                                      added(entry, count);
                              },
                          .tooLong = [&](const CatalogProblem& problem) { result.tooLong.append(problem); }});
    for (const QString& entry : found)
        photos.add(entry);
    photos.finish();
    return result;
}
