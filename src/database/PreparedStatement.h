#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariantList>
#include <initializer_list>
#include <memory>
#include <vector>

class Database;
class DatabaseConnection;
struct sqlite3_stmt;

// One statement of the program's dialect, translated and prepared once and then run many times
// with new values: what a long series of the same lookup or insert needs (a catalogue run adds
// thousands of photos). Values are bound as in Database, with the same refusals and errors. Valid
// while its database handle stays open.
class PreparedStatement {
public:
    PreparedStatement(Database& database, const QString& statement);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // An INSERT, UPDATE or DELETE: returns the number of rows changed.
    int execute(const QVariantList& values);
    // The same with every value a text, each encoded into a buffer kept from one run to the next:
    // what a run adding thousands of rows saves on allocations.
    int executeTexts(std::initializer_list<QStringView> texts);
    // A SELECT: whether it gives at least one row.
    bool hasRows(const QVariantList& values);

private:
    // Binds the values and takes the first step; true when it gave a row.
    bool step(const QVariantList& values);
    // Takes the first step on the values bound.
    bool run();

    std::shared_ptr<DatabaseConnection> m_connection;
    sqlite3_stmt* m_statement = nullptr;
    int m_parameterCount = 0;
    QList<int> m_patternParameters;
    std::vector<QByteArray> m_texts; // the bound texts, kept until the next binding
    bool m_select = false;
};
