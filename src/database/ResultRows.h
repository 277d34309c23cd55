#pragma once

#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <QVariantList>
#include <cstdlib>
#include <memory>

// The values of a result's rows, kept densely: a large result (a search reads hundreds of
// thousands of rows) would otherwise cost an allocation per row and per value, and fresh memory
// is dear. The rows follow one another in one buffer, read front to back: a text cell holds its
// UTF-8 bytes, decoded only when it is read, or a mark when it equals the same column of the row
// before (a server's or a directory's name repeats over many rows); NULL is a mark alone; any other
// value (a number, a blob) is kept aside as it came.
class ResultRows {
public:
    explicit ResultRows(int columns = 0);

    int columnCount() const { return m_columns; }
    qsizetype rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }

    // A row is begun, then given exactly columnCount() cells in order.
    void beginRow();
    void appendText(const char* utf8, qsizetype size);
    void appendNull();
    void appendValue(const QVariant& value);

    // A place on one row, for reading.
    struct Cell {
        qsizetype offset = 0; // text: where its bytes start; other value: its index aside
        qsizetype size = -1;  // text: its byte count; NullCell or OtherCell
    };
    struct Row {
        qsizetype index = 0;
        qsizetype next = 0; // where the following row starts
        QVarLengthArray<Cell, 8> cells;
    };
    // The first row (rowCount() must not be 0), and the row after `row`, read in place.
    Row first() const;
    void advance(Row& row) const;
    // The value of a cell as text: NULL as empty text, a number or a blob as QVariant converts it.
    QString text(const Row& row, int column) const;

private:
    static constexpr qsizetype NullCell = -1;
    static constexpr qsizetype OtherCell = -2;
    // The marks that begin a cell; a text of n bytes begins with n + TextMark.
    enum Mark : quint64 { Null = 0, SameAsAbove = 1, Other = 2, TextMark = 3 };

    void appendNumber(quint64 value);
    quint64 readNumber(qsizetype& at) const;
    void reserve(qsizetype more);
    void readRow(Row& row, qsizetype at) const;

    struct Free {
        void operator()(char* p) const { std::free(p); }
    };

    int m_columns;
    qsizetype m_rowCount = 0;
    int m_column = 0; // the next cell's column while writing
    // Grown with realloc: a large block moves by remapping its pages, not by copying them.
    std::unique_ptr<char, Free> m_bytes;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    QVarLengthArray<Cell, 8> m_above; // the cells of the last row written, for SameAsAbove
    QVariantList m_others;
};
