/*
 * Writes and reads the compact row buffer: a writer calls beginRow, then one append per column,
 * each cell stored as a variable-length mark and its bytes. Readers call first and then advance on
 * the same Row, so a SameAsAbove cell keeps the previous row's value.
 */
#include "database/ResultRows.h"

#include <cstring>
#include <new>

ResultRows::ResultRows(int columns) : m_columns(columns), m_above(columns) {}

void ResultRows::reserve(qsizetype more) {
    if (m_size + more <= m_capacity)
        return;
    // With capacity 4096 and size 4090, asking for 10 more gives max(8192, 4100, 4096) = 8192.
    const qsizetype capacity = std::max({m_capacity * 2, m_size + more, qsizetype(4096)});
    char* grown = static_cast<char*>(std::realloc(m_bytes.get(), size_t(capacity)));
    if (!grown)
        throw std::bad_alloc();
    (void)m_bytes.release();
    m_bytes.reset(grown);
    m_capacity = capacity;
}

void ResultRows::appendNumber(quint64 value) {
    // Seven bits per byte, low bits first, the high bit set on all but the last: 300 becomes 0xAC
    // 0x02, and a 64-bit value needs at most ten bytes.
    reserve(10);
    char* out = m_bytes.get() + m_size;
    while (value >= 0x80) {
        *out++ = char(value | 0x80);
        value >>= 7;
    }
    *out++ = char(value);
    m_size = out - m_bytes.get();
}

quint64 ResultRows::readNumber(qsizetype& at) const {
    const auto* in = reinterpret_cast<const unsigned char*>(m_bytes.get());
    quint64 value = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = in[at++];
        value |= quint64(byte & 0x7F) << shift;
        if (byte < 0x80)
            return value;
    }
}

void ResultRows::beginRow() {
    ++m_rowCount;
    m_column = 0;
}

void ResultRows::appendText(const char* utf8, qsizetype size) {
    Cell& above = m_above[m_column++];
    if (m_rowCount > 1 && above.size == size &&
        std::memcmp(m_bytes.get() + above.offset, utf8, size_t(size)) == 0) {
        appendNumber(SameAsAbove);
        return;
    }
    // A 5-byte text begins with mark 8, and the offset taken after the mark points at its bytes.
    appendNumber(quint64(size) + TextMark);
    reserve(size);
    std::memcpy(m_bytes.get() + m_size, utf8, size_t(size));
    above = {m_size, size};
    m_size += size;
}

void ResultRows::appendNull() {
    // NullCell never equals a text's size, so the next row's text is written in full.
    m_above[m_column++] = {0, NullCell};
    appendNumber(Null);
}

void ResultRows::appendValue(const QVariant& value) {
    if (value.isNull()) {
        appendNull();
        return;
    }
    m_above[m_column++] = {0, OtherCell};
    appendNumber(Other);
    appendNumber(quint64(m_others.size()));
    m_others.append(value);
}

void ResultRows::readRow(Row& row, qsizetype at) const {
    row.cells.resize(m_columns);
    for (Cell& cell : row.cells) {
        const quint64 mark = readNumber(at);
        if (mark == SameAsAbove)
            continue; // the cell of the row before stays
        if (mark == Null) {
            cell = {0, NullCell};
        } else if (mark == Other) {
            cell = {qsizetype(readNumber(at)), OtherCell};
        } else {
            cell = {at, qsizetype(mark - TextMark)};
            at += cell.size;
        }
    }
    row.next = at;
}

ResultRows::Row ResultRows::first() const {
    Row row;
    readRow(row, 0);
    return row;
}

void ResultRows::advance(Row& row) const {
    ++row.index;
    if (row.index < m_rowCount)
        readRow(row, row.next);
}

QString ResultRows::text(const Row& row, int column) const {
    const Cell& cell = row.cells[column];
    if (cell.size >= 0)
        return QString::fromUtf8(m_bytes.get() + cell.offset, cell.size);
    if (cell.size == NullCell)
        return QString(QLatin1String(""));
    return m_others[cell.offset].toString();
}
