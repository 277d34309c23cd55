#include "database/PreparedStatement.h"

#include "database/Database.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseErrors.h"
#include "database/DialectTranslation.h"

#include <QSqlError>
#include <sqlite3.h>

namespace {
AppError sqliteError(sqlite3* db, int code, const QString& path) {
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    return DatabaseError::fromSql(
        QSqlError(QString(), text, QSqlError::StatementError, QString::number(code)), path);
}
} // namespace

PreparedStatement::PreparedStatement(Database& database, const QString& statement)
    : m_connection(database.sharedConnection()) {
    const DialectTranslation::Translated translated = DialectTranslation::translate(statement);
    m_parameterCount = translated.parameterCount;
    m_patternParameters = translated.patternParameters;
    m_select = translated.kind == DialectTranslation::StatementKind::Select;
    sqlite3* db = m_connection->handle();
    if (!db)
        throw DatabaseError::make(DatabaseError::EngineFailure,
                                  QStringLiteral("the SQLite driver gave no handle"));
    const QByteArray text = translated.text.toUtf8();
    const int code = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                        &m_statement, nullptr);
    if (code != SQLITE_OK) {
        const AppError error = sqliteError(db, code, m_connection->path());
        sqlite3_finalize(m_statement);
        throw error;
    }
    m_connection->adopt(&m_statement);
}

PreparedStatement::~PreparedStatement() {
    // Once the connection closed, it finalized the statement already.
    if (m_statement) {
        m_connection->release(&m_statement);
        sqlite3_finalize(m_statement);
    }
}

bool PreparedStatement::step(const QVariantList& values) {
    if (!m_statement)
        throw DatabaseError::make(DatabaseError::ObjectInvalid);
    if (values.size() < m_parameterCount)
        throw DatabaseError::make(DatabaseError::TooFewParameters, QString::number(m_parameterCount));
    if (values.size() > m_parameterCount)
        throw AppError(ErrorNumber::InvalidCall,
                       QStringLiteral("The statement has %1 placeholders but %2 values were given.")
                           .arg(m_parameterCount)
                           .arg(values.size()));
    sqlite3_reset(m_statement);
    for (int i = 0; i < m_parameterCount; ++i) {
        // Text only, as every column is: a null text is bound as empty text, as Database does.
        const QString text = m_patternParameters.contains(i)
                                 ? DialectTranslation::likePattern(values[i].toString())
                                 : values[i].toString();
        sqlite3_bind_text16(m_statement, i + 1, text.utf16(), int(text.size() * 2),
                            SQLITE_TRANSIENT);
    }
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    const AppError error = sqliteError(m_connection->handle(), code, m_connection->path());
    sqlite3_reset(m_statement);
    throw error;
}

int PreparedStatement::execute(const QVariantList& values) {
    if (m_select)
        throw DatabaseError::make(DatabaseError::CannotExecuteSelect);
    step(values);
    sqlite3_reset(m_statement);
    return sqlite3_changes(m_connection->handle());
}

bool PreparedStatement::hasRows(const QVariantList& values) {
    const bool row = step(values);
    // Reset at once: a statement left stepping would hold the file's read lock.
    sqlite3_reset(m_statement);
    return row;
}
