#pragma once

#include <QDate>
#include <QString>

// Number and date texts in fixed forms, the same whatever the user's locale.
namespace FixedFormats {

// A byte count in thousands of bytes (1000, not 1024), rounded half away from zero, with ","
// between groups of three digits and "KB" after: 0 -> 0KB, 999 -> 1KB, 1234567 -> 1,235KB.
QString kilobytes(qint64 bytes);

// Digits of a whole number in groups of three separated by ",": 1234567 -> 1,234,567.
QString grouped(qint64 number);

// Month and day without leading zeros, two-digit year: 3/7/04.
QString shortDate(const QDate& date);

} // namespace FixedFormats
