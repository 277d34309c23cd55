#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <vector>

class AppError;
class ResultRows;

struct sqlite3;
struct sqlite3_stmt;

namespace DialectTranslation {
struct Translated;
}

// One open SQLite file under a Qt SQL connection name of its own, shared by a database handle and
// the results opened on it. Every statement is run and read through at once, so no query stays
// open on the file between calls: nothing holds a lock that would keep another window from writing.
class DatabaseConnection {
public:
    // Opens an existing file (or the empty file just made by a create).
    explicit DatabaseConnection(const QString& path);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    const QString& path() const { return m_path; }
    bool isOpen() const { return m_open; }
    QSqlDatabase database() const;
    void close();

    // Runs a translated statement with values for its "?" placeholders; values meant as LIKE
    // patterns are translated too. Raises the engine's error on any failure.
    QSqlQuery run(const DialectTranslation::Translated& statement, const QVariantList& values);
    // Runs a statement already in SQLite's own syntax.
    QSqlQuery runNative(const QString& statement, const QVariantList& values);

    // Runs a translated SELECT through SQLite's own handle and reads all of its rows at once: a large
    // result costs a fraction of what it costs through Qt SQL. Needs handle().
    void readAll(const DialectTranslation::Translated& statement, const QVariantList& values,
                 QStringList* columns, ResultRows* rows);
    // Binds values to the placeholders of a statement prepared on handle(), as run() binds them;
    // values at `patterns` are LIKE patterns of the dialect. The texts are bound where `texts` holds
    // them, without a copy: `texts` must outlive the statement's next step.
    void bind(sqlite3_stmt* statement, int parameterCount, const QList<int>& patterns,
              const QVariantList& values, std::vector<QByteArray>* texts) const;
    // The engine's error for what SQLite reported on handle().
    AppError lastError(int code) const;

    // SQLite's own handle, for statements prepared once (see PreparedStatement); null when the
    // driver gave none.
    sqlite3* handle() const { return m_handle; }
    // A statement prepared on the handle is finalized, and set to null, when the connection closes.
    void adopt(sqlite3_stmt** statement) { m_statements.insert(statement); }
    void release(sqlite3_stmt** statement) { m_statements.remove(statement); }

private:
    void ensureOpen() const;

    QString m_name;
    QString m_path;
    bool m_open = false;
    sqlite3* m_handle = nullptr;
    QSet<sqlite3_stmt**> m_statements;
};
