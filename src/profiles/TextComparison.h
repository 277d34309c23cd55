#pragma once

class QSqlDatabase;

// Text comparisons ignore letter case for every alphabet, not for ASCII letters only: the
// connection's NOCASE collation (which every text column carries) and LIKE are replaced by
// versions that fold case the way QString does. Files stay plain SQLite files.
namespace TextComparison {

// Installs both on an open connection; false when the driver gave no SQLite handle.
bool install(const QSqlDatabase& connection);

} // namespace TextComparison
