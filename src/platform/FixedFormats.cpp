/*
 * Formats byte counts, grouped numbers and short dates in fixed forms, independent of the locale.
 */
#include "platform/FixedFormats.h"

namespace FixedFormats {

QString kilobytes(qint64 bytes) {
    // Integer division truncates toward zero, so adding ±500 rounds halves away from zero: 1500 ->
    // 2KB, -1500 -> -2KB.
    const qint64 half = bytes < 0 ? -500 : 500;
    return grouped((bytes + half) / 1000) + QStringLiteral("KB");
}

QString grouped(qint64 number) {
    // Negating in unsigned arithmetic keeps the smallest qint64 from overflowing.
    const QString digits = QString::number(number < 0 ? -quint64(number) : quint64(number));
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose remaining count is a multiple of three: in
        // "1234567", before the 2 and the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += QLatin1Char(',');
        text += digits.at(i);
    }
    return number < 0 ? QLatin1Char('-') + text : text;
}

QString shortDate(const QDate& date) {
    return QStringLiteral("%1/%2/%3")
        .arg(date.month())
        .arg(date.day())
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'));
}

} // namespace FixedFormats
