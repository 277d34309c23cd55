#pragma once

#include "database/Recordset.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class DatabaseConnection;

// A database file of the program (profiles.mdb, photocat.mdb): a SQLite file reached through Qt
// SQL, each handle under a connection of its own that closes when the handle does.
//
// Statements are written in the program's dialect (see DialectTranslation) with "?" for every
// value that comes from a user or a server; the values are bound, never spliced into the text.
// A value bound after LIKE is a pattern of the dialect ("*", "?"); every other value is compared
// as it is. Text columns ignore letter case, and a declared TEXT(n) holds at most n characters (a
// longer value is refused with 3163 and nothing is written), except the column `pass`, which has
// no limit. Every failure raises AppError with the engine's error number and a clear description.
class Database {
public:
    Database(); // a closed handle
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Create database: a new empty file, returned open. An existing file is refused (3204).
    static Database create(const QString& path);
    // Open database: an existing file, shared and read-write. A missing file raises 3024, a file
    // that is no database 3343.
    static Database open(const QString& path);

    bool isOpen() const;
    QString path() const;
    // Close: releases the handle; results opened on it become invalid. Closing twice is harmless.
    void close();

    // Execute: one CREATE TABLE, INSERT, UPDATE or DELETE, done at once. Returns the number of
    // rows changed. A SELECT is refused (3065).
    int execute(const QString& statement, const QVariantList& values = {});
    // Open recordset: one SELECT, or a table's name for all of its rows.
    Recordset openRecordset(const QString& statement, const QVariantList& values = {});

    QStringList tableNames() const;
    // The width a text column of `table` was declared with when the file was made: 0 for a column
    // without a limit (or no such column). Files outlive the layout they were written with.
    int declaredWidth(const QString& table, const QString& column) const;

    // The Qt SQL connection behind the handle, for Qt's data-bound models (QSqlTableModel and
    // friends). Such a model must be destroyed before the handle closes.
    QSqlDatabase connection() const;

private:
    friend class PreparedStatement;
    explicit Database(std::shared_ptr<DatabaseConnection> connection);
    std::shared_ptr<DatabaseConnection> sharedConnection() const {
        checked();
        return m_connection;
    }
    DatabaseConnection& checked() const;

    std::shared_ptr<DatabaseConnection> m_connection;
};

// Groups statements into one transaction, which makes many inserts fast; rolled back unless
// committed.
class DatabaseTransaction {
public:
    explicit DatabaseTransaction(Database& database);
    ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

    void commit();

private:
    Database& m_database;
    bool m_open = false;
};
