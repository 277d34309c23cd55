/*
 * Prepares one translated statement once on the connection's SQLite handle and runs it many times
 * with fresh values. The connection adopts the statement's pointer, so closing the connection
 * finalizes the statement and nulls the pointer; step() and the destructor check for that. Each
 * run resets the statement, binds the values, with texts held in m_texts through the step, and
 * steps it. execute(), executeTexts() and hasRows() reset again afterwards, so no statement is
 * left mid-result.
 */
#include "database/PreparedStatement.h"

#include "database/Database.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseErrors.h"
#include "database/DialectTranslation.h"

#include <QStringEncoder>
#include <sqlite3.h>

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
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused.
    const int code = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                        &m_statement, nullptr);
    if (code != SQLITE_OK) {
        // The error is taken from the handle before the statement is finalized, so it reports what
        // the prepare said.
        const AppError error = m_connection->lastError(code);
        sqlite3_finalize(m_statement);
        throw error;
    }
    // The address of m_statement, not its value, is adopted, so the connection can set this member
    // to null when it closes.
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
    // The reset returns the statement to its start so values can be bound again; bindings
    // themselves survive a reset.
    sqlite3_reset(m_statement);
    m_connection->bind(m_statement, m_parameterCount, m_patternParameters, values, &m_texts);
    return run();
}

bool PreparedStatement::run() {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    const AppError error = m_connection->lastError(code);
    // The reset comes only after the error is taken, so the thrown error carries the step's own
    // failure.
    sqlite3_reset(m_statement);
    throw error;
}

int PreparedStatement::execute(const QVariantList& values) {
    if (m_select)
        throw DatabaseError::make(DatabaseError::CannotExecuteSelect);
    step(values);
    sqlite3_reset(m_statement);
    // sqlite3_changes counts the rows changed by the most recent INSERT, UPDATE or DELETE on the
    // handle.
    return sqlite3_changes(m_connection->handle());
}

int PreparedStatement::executeTexts(std::initializer_list<QStringView> texts) {
    // Patterns and a wrong number of values take the general way, with its translation and errors.
    if (!m_statement || m_select || !m_patternParameters.isEmpty() || int(texts.size()) != m_parameterCount) {
        QVariantList values;
        for (QStringView text : texts)
            values.append(text.toString());
        return execute(values);
    }
    sqlite3_reset(m_statement);
    m_texts.resize(texts.size());
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    int i = 0;
    for (QStringView text : texts) {
        QByteArray& bytes = m_texts[size_t(i)];
        // requiredSpace gives an upper bound on the UTF-8 bytes, and the bound length comes from
        // the encoder's end pointer, not the buffer's size. Placeholders are numbered from 1,
        // hence ++i. SQLITE_STATIC means no copy, since m_texts keeps the bytes until the next
        // rebind.
        bytes.resize(utf8.requiredSpace(text.size()));
        const char* end = utf8.appendToBuffer(bytes.data(), text);
        // A null text is bound as empty text, as bind() does.
        sqlite3_bind_text(m_statement, ++i, bytes.constData(), int(end - bytes.constData()), SQLITE_STATIC);
    }
    run();
    sqlite3_reset(m_statement);
    return sqlite3_changes(m_connection->handle());
}

bool PreparedStatement::hasRows(const QVariantList& values) {
    // The result is whether the first step produced a row.
    const bool row = step(values);
    // Reset at once: a statement left stepping would hold the file's read lock.
    sqlite3_reset(m_statement);
    return row;
}
