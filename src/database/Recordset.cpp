/*
 * Keeps a SELECT's result in memory: the query's column names and every row are copied into
 * ResultRows, and the query is then finished. A current row moves forward from the first, and
 * field reads one of its cells as text. addNew and setField collect a new row, update writes it as
 * one INSERT on m_table, and cancelUpdate drops it.
 */
#include "database/Recordset.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseErrors.h"
#include "database/DialectTranslation.h"

#include <QSqlRecord>

Recordset::Recordset(std::shared_ptr<DatabaseConnection> connection, QSqlQuery& query, const QString& table)
    : m_connection(std::move(connection)), m_table(table) {
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns.append(record.fieldName(i));
    m_rows = ResultRows(int(m_columns.size()));
    // Each value goes through appendValue, so a NULL becomes a mark and any other value is kept
    // aside as its QVariant.
    while (query.next()) {
        m_rows.beginRow();
        for (int i = 0; i < m_columns.size(); ++i)
            m_rows.appendValue(query.value(i));
    }
    query.finish();
    toFirstRow();
}

Recordset::Recordset(std::shared_ptr<DatabaseConnection> connection, QStringList columns, ResultRows rows,
                     const QString& table)
    : m_connection(std::move(connection)), m_table(table), m_columns(std::move(columns)),
      m_rows(std::move(rows)) {
    toFirstRow();
}

Recordset::~Recordset() = default;

// A default-constructed result has no connection, so it fails here like one whose handle was
// closed.
void Recordset::ensureValid() const {
    if (!m_connection || !m_connection->isOpen())
        throw DatabaseError::make(DatabaseError::ObjectInvalid);
}

// A linear search; with two columns whose names differ only in case, the first one wins.
int Recordset::columnIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw DatabaseError::make(DatabaseError::ItemNotFound, name);
}

bool Recordset::isEmpty() const {
    ensureValid();
    return m_rows.isEmpty();
}

int Recordset::recordCount() const {
    ensureValid();
    return static_cast<int>(m_rows.rowCount());
}

bool Recordset::eof() const {
    ensureValid();
    return m_current.index >= m_rows.rowCount();
}

void Recordset::moveFirst() {
    ensureValid();
    if (m_rows.isEmpty())
        throw DatabaseError::make(DatabaseError::NoCurrentRecord);
    toFirstRow();
}

void Recordset::toFirstRow() {
    m_current = m_rows.isEmpty() ? ResultRows::Row() : m_rows.first();
}

void Recordset::moveNext() {
    ensureValid();
    if (m_current.index >= m_rows.rowCount())
        throw DatabaseError::make(DatabaseError::NoCurrentRecord);
    // Past the last row the index equals rowCount while the cells keep the last row's values,
    // which field refuses by its index check.
    m_rows.advance(m_current);
}

QString Recordset::field(const QString& name) const {
    ensureValid();
    // The name is checked before the row, so an unknown name raises ItemNotFound even past the
    // last row.
    const int index = columnIndex(name);
    if (m_current.index >= m_rows.rowCount())
        throw DatabaseError::make(DatabaseError::NoCurrentRecord);
    return m_rows.text(m_current, index);
}

QStringList Recordset::fieldNames() const {
    ensureValid();
    return m_columns;
}

void Recordset::addNew() {
    ensureValid();
    if (m_table.isEmpty())
        throw DatabaseError::make(DatabaseError::ReadOnly);
    m_adding = true;
    // Every slot starts as an invalid QVariant, meaning not set; a second addNew drops a row in
    // progress.
    m_newRow = QVariantList(m_columns.size());
}

void Recordset::setField(const QString& name, const QString& value) {
    ensureValid();
    const int index = columnIndex(name);
    if (!m_adding)
        throw DatabaseError::make(
            DatabaseError::EngineFailure,
            QStringLiteral("a field is set only on a row being added (call addNew first)"));
    // A null QString is stored as empty text, so the field counts as set and is written rather
    // than left NULL.
    m_newRow[index] = value.isNull() ? QString(QLatin1String("")) : value;
}

void Recordset::update() {
    ensureValid();
    if (!m_adding)
        throw DatabaseError::make(DatabaseError::EngineFailure,
                                  QStringLiteral("there is no row being added (call addNew first)"));
    using DialectTranslation::quoteIdentifier;
    QStringList names;
    QStringList marks;
    QVariantList values;
    // With columns Name and Size and only Name set, the INSERT names Name with one placeholder;
    // with none set it uses DEFAULT VALUES.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_newRow[i].isValid())
            continue;
        names.append(quoteIdentifier(m_columns[i]));
        marks.append(QStringLiteral("?"));
        values.append(m_newRow[i]);
    }
    const QString statement =
        names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(m_table))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteIdentifier(m_table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    m_connection->runNative(statement, values);
    // Reached only when runNative returns.
    cancelUpdate();
}

void Recordset::cancelUpdate() {
    m_adding = false;
    m_newRow.clear();
}
