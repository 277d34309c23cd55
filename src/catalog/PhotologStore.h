#pragma once

#include "catalog/CatalogWalk.h"
#include "database/Database.h"
#include "database/PreparedStatement.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// Every statement the catalogue run issues on table photolog. Values are bound, never spliced into
// the statement; text compares without regard to case, as the engine does.
class PhotologStore {
public:
    // Prepares its statements once, for a run's many photos; raises when the table is missing.
    explicit PhotologStore(Database& database);

    // Appends a row for the photo on that server unless one is there already; true when appended.
    // A value longer than its column raises 3163 and nothing is written.
    bool addIfMissing(const QString& server, const QString& directory, const QString& name);
    // Appends a row without a lookup. A value longer than its column raises 3163 and nothing is written.
    void append(QStringView server, QStringView directory, QStringView name);

private:
    // A lookup, then a plain one-row insert: an INSERT ... SELECT would open a statement journal at
    // every photo, which costs more than the second statement.
    PreparedStatement m_lookup;
    PreparedStatement m_append;
};

// A found entry split as the catalogue stores it: the directory through its last "/" and the name
// after it ("/a.jpg" -> "/", "a.jpg"; "images/old/b.gif" -> "images/old/", "b.gif"), exactly as
// found, without trimming.
std::pair<QString, QString> splitFoundEntry(const QString& entry);

struct CatalogAdditions {
    QStringList added;             // entries appended, in order
    QList<CatalogProblem> tooLong; // entries left out because a value is too long for its column
};

// Adds the photos a catalogue run finds while it finds them, so that no list of them is kept: they
// are decided and written in batches, each against only the catalogue's rows of its own names, all
// inside one transaction. Rows and decisions are those one decision over the whole list gives: a
// photo the catalogue holds for the server (or that an earlier entry added) is left out, every other
// distinct photo is appended once, at its first entry, and an entry with a value too long for its
// column is handed to `tooLong`. Only the batch is held.
class MissingPhotos {
public:
    static constexpr qsizetype BatchSize = 1000;

    // Where the decisions go as they are made: `added` after each append with the entry and the
    // count so far (the progress window; the run lets window events run there), `tooLong` with each
    // entry left out and why.
    struct Receivers {
        std::function<void(const QString& entry, int count)> added;
        std::function<void(const CatalogProblem& problem)> tooLong;
    };

    MissingPhotos(Database& database, QString server, Receivers receivers);

    // Takes one found entry; a full batch is decided and written at once. A database error keeps
    // the rows appended before it and is raised.
    void add(const QString& entry);
    // Decides the last batch and commits the transaction. An error keeps the rows appended before
    // it and is raised. Without finish (a walk that ended early), nothing appended stays.
    void finish();

private:
    void decide();

    Database& m_database;
    QString m_server;
    Receivers m_receivers;
    PhotologStore m_store;
    DatabaseTransaction m_transaction;
    QStringList m_batch;
    int m_added = 0;
};

// Appends every found entry that the catalogue does not hold yet for `server`, in one transaction. An
// entry with a value too long for its column is named in tooLong and the others go on; any other
// error (or one thrown by `added`) is raised, and the rows appended before it stay. `added` is called after
// each append with the entry and the count so far (the progress window; the run lets window events run
// there).
CatalogAdditions addMissingPhotos(Database& database, const QString& server, const QStringList& found,
                                  const std::function<void(const QString& entry, int count)>& added = {});
