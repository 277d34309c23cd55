/*
 * Database is a move-only handle on a shared DatabaseConnection. create and open check the file
 * and build the connection. execute and openRecordset pass each statement through
 * DialectTranslation before running it, and the schema helpers query sqlite_master directly.
 * Recordsets keep a share of the same connection, so closing the handle closes the connection
 * beneath them too. DatabaseTransaction begins a transaction on the Qt connection when constructed
 * and rolls it back in its destructor unless commit succeeded.
 */
#include "database/Database.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseErrors.h"
#include "database/DialectTranslation.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>

Database::Database() = default;
Database::~Database() {
    close();
}
Database::Database(Database&&) noexcept = default;

// The connection this handle held is closed before the other's is taken, even if a recordset still
// shares it.
Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        m_connection = std::move(other.m_connection);
    }
    return *this;
}

Database::Database(std::shared_ptr<DatabaseConnection> connection) : m_connection(std::move(connection)) {}

Database Database::create(const QString& path) {
    // O_EXCL: never take over a file that appeared meanwhile, nor write through a symbolic link.
    QFile file(path);
    // NewOnly fails on any existing path. The fallback reports an existing file, or a symbolic
    // link even when its target is missing, as DatabaseExists, and every other failure as
    // PathNotValid.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            throw DatabaseError::make(DatabaseError::DatabaseExists, path);
        throw DatabaseError::make(DatabaseError::PathNotValid, path);
    }
    file.close();
    // If connecting or writing the header fails, the empty file just made is removed, so a later
    // create of the same path is not refused as existing.
    try {
        auto connection = std::make_shared<DatabaseConnection>(path);
        // An empty file is a database to SQLite; writing its header makes it one for everybody.
        connection->runNative(QStringLiteral("PRAGMA user_version = 1"), {});
        return Database(std::move(connection));
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

Database Database::open(const QString& path) {
    // Directories and missing paths both count as not found; a file that is no database fails
    // later, in DatabaseConnection's constructor.
    if (!QFileInfo(path).isFile())
        throw DatabaseError::make(DatabaseError::FileNotFound, path);
    return Database(std::make_shared<DatabaseConnection>(path));
}

bool Database::isOpen() const {
    return m_connection && m_connection->isOpen();
}

QString Database::path() const {
    return m_connection ? m_connection->path() : QString();
}

// After this, m_connection is null, so isOpen is false and checked raises ObjectInvalid; a second
// close finds nothing to close.
void Database::close() {
    if (m_connection)
        m_connection->close();
    m_connection.reset();
}

// Every operation passes through here, so a closed or moved-from handle raises ObjectInvalid
// instead of dereferencing null.
DatabaseConnection& Database::checked() const {
    if (!isOpen())
        throw DatabaseError::make(DatabaseError::ObjectInvalid);
    return *m_connection;
}

int Database::execute(const QString& statement, const QVariantList& values) {
    DatabaseConnection& connection = checked();
    const DialectTranslation::Translated translated = DialectTranslation::translate(statement);
    // The statement's kind comes from the translation, not from the raw text, so a SELECT in any
    // spelling the dialect accepts is refused.
    if (translated.kind == DialectTranslation::StatementKind::Select)
        throw DatabaseError::make(DatabaseError::CannotExecuteSelect);
    return connection.run(translated, values).numRowsAffected();
}

Recordset Database::openRecordset(const QString& statement, const QVariantList& values) {
    DatabaseConnection& connection = checked();
    // A statement that is only a name, a bare word or a bracketed name such as [My Table], is
    // widened: "profiles" becomes "SELECT * FROM profiles".
    static const QRegularExpression tableName(QStringLiteral("^\\s*(\\[[^\\]]+\\]|\\w+)\\s*$"));
    const QRegularExpressionMatch bare = tableName.match(statement);
    const DialectTranslation::Translated translated = DialectTranslation::translate(
        bare.hasMatch() ? QStringLiteral("SELECT * FROM ") + bare.captured(1) : statement);
    if (translated.kind != DialectTranslation::StatementKind::Select)
        throw DatabaseError::make(DatabaseError::SyntaxError,
                                  QStringLiteral("a recordset opens a SELECT statement or a table"));
    // With a raw SQLite handle, every row is read at once through readAll. Without one, the
    // forward-only QSqlQuery is handed to the Recordset instead.
    if (connection.handle()) {
        QStringList columns;
        ResultRows rows;
        connection.readAll(translated, values, &columns, &rows);
        return Recordset(m_connection, std::move(columns), std::move(rows), translated.table);
    }
    QSqlQuery query = connection.run(translated, values);
    return Recordset(m_connection, query, translated.table);
}

QStringList Database::tableNames() const {
    QSqlQuery query = checked().runNative(
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
            "ORDER BY name"),
        {});
    QStringList names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

int Database::declaredWidth(const QString& table, const QString& column) const {
    QSqlQuery query = checked().runNative(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        {table});
    if (!query.next())
        return 0;
    // Every declared width is a constraint named after its column and width.
    static const QRegularExpression names(QStringLiteral("\"(width_[0-9]+_[^\"]*)\""));
    for (const QRegularExpressionMatch& match : names.globalMatch(query.value(0).toString())) {
        QString name;
        int width = 0;
        if (DialectTranslation::parseWidthConstraintName(match.captured(1), &name, &width) &&
            name.compare(column, Qt::CaseInsensitive) == 0)
            return width;
    }
    return 0;
}

QSqlDatabase Database::connection() const {
    return checked().database();
}

// If beginning fails, the error is raised before m_open is set, and no destructor runs, so nothing
// is rolled back.
DatabaseTransaction::DatabaseTransaction(Database& database) : m_database(database) {
    QSqlDatabase connection = m_database.connection();
    if (!connection.transaction())
        throw DatabaseError::fromSql(connection.lastError(), m_database.path());
    m_open = true;
}

// The rollback happens only when nothing was committed and the handle is still open; connection()
// would raise on a closed handle, and a destructor must not throw.
DatabaseTransaction::~DatabaseTransaction() {
    if (m_open && m_database.isOpen())
        m_database.connection().rollback();
}

// m_open is cleared only after a successful commit, so a failed commit still leaves the destructor
// to roll back.
void DatabaseTransaction::commit() {
    QSqlDatabase connection = m_database.connection();
    if (!connection.commit())
        throw DatabaseError::fromSql(connection.lastError(), m_database.path());
    m_open = false;
}
