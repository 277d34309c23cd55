#include "catalog/PhotologStore.h"

#include "database/Database.h"
#include "database/DatabaseErrors.h"

namespace {
const QString Lookup =
    QStringLiteral("SELECT * FROM [photolog] WHERE [fpath] = ? AND [filnm] = ? AND [serverip] = ?");
const QString Append =
    QStringLiteral("INSERT INTO [photolog] ([serverip], [fpath], [filnm]) VALUES (?, ?, ?)");
} // namespace

PhotologStore::PhotologStore(Database& database) : m_lookup(database, Lookup), m_append(database, Append) {}

bool PhotologStore::addIfMissing(const QString& server, const QString& directory, const QString& name) {
    if (m_lookup.hasRows({directory, name, server}))
        return false;
    m_append.execute({server, directory, name});
    return true;
}

std::pair<QString, QString> splitFoundEntry(const QString& entry) {
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    return {entry.left(slash + 1), entry.mid(slash + 1)};
}

CatalogAdditions addMissingPhotos(Database& database, const QString& server, const QStringList& found,
                                  const std::function<void(const QString&, int)>& added) {
    PhotologStore store(database);
    CatalogAdditions result;
    // One transaction for the whole phase: a commit per row would cost a disk sync each. Whatever
    // ends the phase early (an error, a cancel from the callback) keeps the rows added so far.
    DatabaseTransaction transaction(database);
    try {
        for (const QString& entry : found) {
            const auto [directory, name] = splitFoundEntry(entry);
            try {
                if (!store.addIfMissing(server, directory, name))
                    continue;
            } catch (const AppError& error) {
                if (error.number() != DatabaseError::FieldTooSmall)
                    throw;
                result.tooLong.append({entry, error.description()});
                continue;
            }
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
