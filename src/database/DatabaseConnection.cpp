/*
 * DatabaseConnection owns one named Qt SQL connection to a SQLite file, plus the raw sqlite3
 * handle the driver exposes, configured here with strict quoting, memory mapping and
 * TextComparison. Statements run on two paths. run and runNative go through QSqlQuery with bound
 * values. readAll prepares directly on the sqlite3 handle, binds UTF-8 text and copies every row
 * into ResultRows in one pass. close finalizes the statements registered in m_statements before
 * the Qt connection is removed, and ensureOpen then makes later calls raise ObjectInvalid.
 */
#include "database/DatabaseConnection.h"

#include "database/DatabaseErrors.h"
#include "database/DialectTranslation.h"
#include "database/ResultRows.h"
#include "database/TextComparison.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <atomic>
#include <sqlite3.h>

namespace {
// The atomic counter gives each connection a distinct name in Qt's registry, even across threads,
// so two handles never share or displace each other's connection.
QString uniqueConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("corvala-db-%1").arg(++counter);
}

// The driver hands its handle as a QVariant; the type name is checked before the cast, so any
// other driver yields null.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Settings of our own on SQLite's connection: false when the driver gave no SQLite handle.
bool configure(sqlite3* sqlite) {
    // A null handle returns false, and the constructor then warns that text comparisons fall back
    // to ASCII case folding.
    if (!sqlite)
        return false;
    // A double-quoted name that is no column must fail, not turn into a text literal.
    sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Pages are read through a map of the file instead of being copied in one read each: a search
    // scans the whole catalogue. Writes still go through the file.
    if (sqlite3_exec(sqlite, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr) != SQLITE_OK)
        qWarning("SQLite refused to map the file: pages are read one at a time (%s)", sqlite3_errmsg(sqlite));
    // The result of configure is whether TextComparison could install itself.
    return TextComparison::install(sqlite);
}

// A null text would be stored as NULL; the program means empty text.
QVariant boundValue(const QVariant& value) {
    // isNull tells a default QString apart from one that is empty but not null; only the first is
    // replaced.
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
        // The QSqlDatabase copy lives in this block so that it is destroyed before removeDatabase
        // runs; Qt warns when a connection is removed while still referenced.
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
        // The error is taken before removeDatabase, because lastError needs the registered
        // connection.
        const AppError error = DatabaseError::fromSql(database().lastError(), path);
        QSqlDatabase::removeDatabase(m_name);
        throw error;
    }
    try {
        // SQLite reads a file only when first asked: ask now, so that a file that is no database fails here.
        runNative(QStringLiteral("SELECT count(*) FROM sqlite_master"), {});
    } catch (const AppError&) {
        // A constructor that throws runs no destructor, so the connection is closed here before
        // UnrecognizedFormat replaces whatever error the probe raised.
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
    // m_open is cleared first, so a repeated call returns at once. Each registered statement is
    // finalized and its owner's pointer set to null before the handle goes.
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

namespace {
void checkValueCount(int parameterCount, const QVariantList& values) {
    // Too few values raise TooFewParameters with the placeholder count. Too many raise
    // InvalidCall, for example "The statement has 2 placeholders but 3 values were given."
    if (values.size() < parameterCount)
        throw DatabaseError::make(DatabaseError::TooFewParameters, QString::number(parameterCount));
    if (values.size() > parameterCount)
        throw AppError(ErrorNumber::InvalidCall,
                       QStringLiteral("The statement has %1 placeholders but %2 values "
                                      "were given.")
                           .arg(parameterCount)
                           .arg(values.size()));
}

// Finalizes a statement read through at once, whatever leaves the reading.
struct StatementGuard {
    sqlite3_stmt* statement = nullptr;
    // Finalizing a null statement does nothing in SQLite, so a failed prepare that left the
    // pointer null is harmless here.
    ~StatementGuard() { sqlite3_finalize(statement); }
};
} // namespace

AppError DatabaseConnection::lastError(int code) const {
    // The message comes from the handle's latest error, and the SQLite result code travels as the
    // native error code.
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_handle));
    return DatabaseError::fromSql(
        QSqlError(QString(), text, QSqlError::StatementError, QString::number(code)), m_path);
}

void DatabaseConnection::bind(sqlite3_stmt* statement, int parameterCount, const QList<int>& patterns,
                              const QVariantList& values, std::vector<QByteArray>* texts) const {
    checkValueCount(parameterCount, values);
    texts->clear();
    // SQLITE_STATIC lets SQLite use the bytes without copying them, so `texts` must outlive the
    // stepping. The reserve keeps its elements from moving while they are added.
    texts->reserve(parameterCount);
    for (int i = 0; i < parameterCount; ++i) {
        const QVariant& value = values[i];
        // Integers and bools are bound as 64-bit integers, doubles as doubles, and an invalid
        // QVariant as NULL. Every other type falls through to its toString text, so a date is
        // stored in its text form.
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            continue;
        case QMetaType::Double:
            sqlite3_bind_double(statement, i + 1, value.toDouble());
            continue;
        case QMetaType::UnknownType:
            sqlite3_bind_null(statement, i + 1);
            continue;
        default:
            break;
        }
        // A null text is bound as empty text, as boundValue does. UTF-8, the file's own encoding:
        // SQLite would convert UTF-16 at every step.
        const QByteArray& text = texts->emplace_back(
            (patterns.contains(i) ? DialectTranslation::likePattern(value.toString()) : value.toString())
                .toUtf8());
        sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_STATIC);
    }
}

void DatabaseConnection::readAll(const DialectTranslation::Translated& t, const QVariantList& values,
                                 QStringList* columns, ResultRows* rows) {
    ensureOpen();
    checkValueCount(t.parameterCount, values);
    const QByteArray text = t.text.toUtf8();
    StatementGuard guard;
    // The statement is prepared on the raw handle, bypassing Qt, so a failure is reported through
    // sqlite3_errmsg.
    int code = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &guard.statement, nullptr);
    if (code != SQLITE_OK)
        throw lastError(code);
    std::vector<QByteArray> texts;
    bind(guard.statement, t.parameterCount, t.patternParameters, values, &texts);
    // Column names are taken from the prepared statement before stepping, so they are known even
    // when no row comes back.
    const int count = sqlite3_column_count(guard.statement);
    for (int i = 0; i < count; ++i)
        columns->append(QString::fromUtf8(sqlite3_column_name(guard.statement, i)));
    *rows = ResultRows(count);
    // Each value is stored by its storage type in that row. Text, the default branch, is copied as
    // raw UTF-8 bytes with their length.
    while ((code = sqlite3_step(guard.statement)) == SQLITE_ROW) {
        rows->beginRow();
        for (int i = 0; i < count; ++i) {
            switch (sqlite3_column_type(guard.statement, i)) {
            case SQLITE_INTEGER:
                rows->appendValue(qlonglong(sqlite3_column_int64(guard.statement, i)));
                break;
            case SQLITE_FLOAT:
                rows->appendValue(sqlite3_column_double(guard.statement, i));
                break;
            case SQLITE_NULL:
                rows->appendNull();
                break;
            case SQLITE_BLOB:
                rows->appendValue(
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(guard.statement, i)),
                               sqlite3_column_bytes(guard.statement, i)));
                break;
            default: {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(guard.statement, i));
                rows->appendText(value, sqlite3_column_bytes(guard.statement, i));
            }
            }
        }
    }
    // The loop stops on any code other than SQLITE_ROW, and only SQLITE_DONE counts as reading to
    // the end.
    if (code != SQLITE_DONE)
        throw lastError(code);
}

QSqlQuery DatabaseConnection::run(const DialectTranslation::Translated& t, const QVariantList& values) {
    checkValueCount(t.parameterCount, values);
    // The values are copied so that only the pattern parameters are changed into likePattern form.
    // The open check happens in runNative.
    QVariantList bound = values;
    for (int index : t.patternParameters)
        bound[index] = DialectTranslation::likePattern(values[index].toString());
    return runNative(t.text, bound);
}

QSqlQuery DatabaseConnection::runNative(const QString& statement, const QVariantList& values) {
    ensureOpen();
    QSqlQuery query(database());
    // A forward-only query lets Qt's driver skip caching rows it has already passed.
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw DatabaseError::fromSql(query.lastError(), m_path);
    for (const QVariant& value : values)
        query.addBindValue(boundValue(value));
    // Prepare and exec failures both go through fromSql with the file's path, so each carries the
    // engine's error number.
    if (!query.exec())
        throw DatabaseError::fromSql(query.lastError(), m_path);
    return query;
}
