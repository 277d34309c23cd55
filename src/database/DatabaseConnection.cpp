#include "database/DatabaseConnection.h"

#include "database/DatabaseErrors.h"
#include "database/DialectTranslation.h"
#include "database/TextComparison.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <atomic>
#include <sqlite3.h>

namespace {
QString uniqueConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("corvala-db-%1").arg(++counter);
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Settings of our own on SQLite's connection: false when the driver gave no SQLite handle.
bool configure(sqlite3* sqlite) {
    if (!sqlite)
        return false;
    // A double-quoted name that is no column must fail, not turn into a text literal.
    sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return TextComparison::install(sqlite);
}

// A null text would be stored as NULL; the program means empty text.
QVariant boundValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QString(QLatin1String(""));
    return value;
}
} // namespace

DatabaseConnection::DatabaseConnection(const QString& path) : m_name(uniqueConnectionName()), m_path(path) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw DatabaseError::make(DatabaseError::EngineFailure,
                                  QStringLiteral("the SQLite driver of Qt SQL is not installed"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_open = db.open();
        if (m_open)
            m_handle = sqliteHandle(db);
        if (m_open && !configure(m_handle))
            qWarning(
                "The SQLite driver gave no handle: text comparisons ignore the case of ASCII letters only");
    }
    if (!m_open) {
        const AppError error = DatabaseError::fromSql(database().lastError(), path);
        QSqlDatabase::removeDatabase(m_name);
        throw error;
    }
    try {
        // SQLite reads a file only when first asked: ask now, so that a file that is no database fails here.
        runNative(QStringLiteral("SELECT count(*) FROM sqlite_master"), {});
    } catch (const AppError&) {
        close();
        throw DatabaseError::make(DatabaseError::UnrecognizedFormat, path);
    }
}

DatabaseConnection::~DatabaseConnection() {
    close();
}

QSqlDatabase DatabaseConnection::database() const {
    return QSqlDatabase::database(m_name, false);
}

void DatabaseConnection::close() {
    if (!m_open)
        return;
    m_open = false;
    for (sqlite3_stmt** statement : std::as_const(m_statements)) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    m_statements.clear();
    m_handle = nullptr;
    database().close();
    QSqlDatabase::removeDatabase(m_name);
}

void DatabaseConnection::ensureOpen() const {
    if (!m_open)
        throw DatabaseError::make(DatabaseError::ObjectInvalid);
}

QSqlQuery DatabaseConnection::run(const DialectTranslation::Translated& t, const QVariantList& values) {
    if (values.size() < t.parameterCount)
        throw DatabaseError::make(DatabaseError::TooFewParameters, QString::number(t.parameterCount));
    if (values.size() > t.parameterCount)
        throw AppError(ErrorNumber::InvalidCall,
                       QStringLiteral("The statement has %1 placeholders but %2 values "
                                      "were given.")
                           .arg(t.parameterCount)
                           .arg(values.size()));
    QVariantList bound = values;
    for (int index : t.patternParameters)
        bound[index] = DialectTranslation::likePattern(values[index].toString());
    return runNative(t.text, bound);
}

QSqlQuery DatabaseConnection::runNative(const QString& statement, const QVariantList& values) {
    ensureOpen();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw DatabaseError::fromSql(query.lastError(), m_path);
    for (const QVariant& value : values)
        query.addBindValue(boundValue(value));
    if (!query.exec())
        throw DatabaseError::fromSql(query.lastError(), m_path);
    return query;
}
