#pragma once

#include "database/ResultRows.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class DatabaseConnection;
class QSqlQuery;

// The result of a SELECT: its rows, a current row, and the adding of a new row to the table it
// reads. Field names are found without regard to letter case; every value reads as text, a stored
// NULL as empty text. A result stays valid until its database handle is closed.
class Recordset {
public:
    Recordset() = default; // no result: every access raises "Object invalid or no longer set." (3420)
    Recordset(Recordset&&) noexcept = default;
    Recordset& operator=(Recordset&&) noexcept = default;
    ~Recordset();

    bool isEmpty() const;
    // The number of rows: zero exactly when the result is empty.
    int recordCount() const;
    // True past the last row (at once for an empty result).
    bool eof() const;
    // Both raise "No current record." (3021) when there is no row to move to.
    void moveFirst();
    void moveNext();
    // A field of the current row; 3021 past the last row, 3265 for a name the result lacks.
    QString field(const QString& name) const;
    QStringList fieldNames() const;

    // Add new, set field, update: appends one row to the table the SELECT reads. Fields not set
    // are stored as NULL (read back as empty text). A value longer than its column raises 3163 and nothing is
    // written. A result of more than one table cannot add rows (3027).
    void addNew();
    void setField(const QString& name, const QString& value);
    void update();
    void cancelUpdate();

private:
    friend class Database;
    Recordset(std::shared_ptr<DatabaseConnection> connection, QSqlQuery& query, const QString& table);
    Recordset(std::shared_ptr<DatabaseConnection> connection, QStringList columns, ResultRows rows,
              const QString& table);
    void ensureValid() const;
    int columnIndex(const QString& name) const;
    void toFirstRow();

    std::shared_ptr<DatabaseConnection> m_connection;
    QString m_table;
    QStringList m_columns;
    ResultRows m_rows;
    ResultRows::Row m_current; // its index is rowCount() past the last row
    bool m_adding = false;
    QVariantList m_newRow; // invalid values stand for fields not set
};
