/*
 * Maps runtime error numbers to their message texts and builds the program's one exception type
 * from a number and an optional description. A number missing from the table gets one generic
 * text, and an exception given no description takes the table's text, so every raised error
 * carries a readable message.
 */
#include "platform/AppError.h"

#include <QHash>

QString errorDescription(int number) {
    // Built once, on the first call, and shared by every later call.
    static const QHash<int, QString> table{
        {3, QStringLiteral("Return without GoSub")},
        {5, QStringLiteral("Invalid procedure call or argument")},
        {6, QStringLiteral("Overflow")},
        {7, QStringLiteral("Out of memory")},
        {9, QStringLiteral("Subscript out of range")},
        {11, QStringLiteral("Division by zero")},
        {13, QStringLiteral("Type mismatch")},
        {52, QStringLiteral("Bad file name or number")},
        {53, QStringLiteral("File not found")},
        {55, QStringLiteral("File already open")},
        {57, QStringLiteral("Device I/O error")},
        {58, QStringLiteral("File already exists")},
        {61, QStringLiteral("Disk full")},
        {68, QStringLiteral("Device unavailable")},
        {70, QStringLiteral("Permission denied")},
        {71, QStringLiteral("Disk not ready")},
        {74, QStringLiteral("Can't rename with different drive")},
        {75, QStringLiteral("Path/File access error")},
        {76, QStringLiteral("Path not found")},
        {91, QStringLiteral("Object variable or With block variable not set")},
        {94, QStringLiteral("Invalid use of Null")},
        {321, QStringLiteral("Invalid file format")},
        {3021, QStringLiteral("No current record.")},
        {3024, QStringLiteral("Couldn't find file.")},
        {3163, QStringLiteral("The field is too small to accept the amount of data you attempted to add.")},
        {32755, QStringLiteral("Cancel was selected.")},
        {35750, QStringLiteral("Unable to open")},
        {35752, QStringLiteral("URL is malformed")},
        {35753, QStringLiteral("Protocol not supported for this method")},
        {35754, QStringLiteral("Unable to connect to remote host")},
        {35755, QStringLiteral("No remote computer has been specified")},
        {35756, QStringLiteral("Unable to complete request")},
        {35761, QStringLiteral("Request timed out")},
        {35764, QStringLiteral("Still executing last request")},
    };
    // A number the table lacks, such as 1000, gets the generic text rather than an empty one.
    return table.value(number, QStringLiteral("Application-defined or object-defined error"));
}

// m_what is initialised after m_description because the members are declared in that order. It
// keeps UTF-8 bytes owned by the exception, so the pointer what() returns stays valid as long as
// the exception lives.
AppError::AppError(int number, QString description)
    : m_number(number),
      m_description(description.isEmpty() ? errorDescription(number) : std::move(description)),
      m_what(m_description.toUtf8()) {}
