#pragma once

struct sqlite3;

// Text comparisons ignore letter case for every alphabet, not for ASCII letters only: the
// connection's NOCASE collation (which every text column carries) and LIKE are replaced by
// versions that fold case the way QString does. Files stay plain SQLite files.
namespace TextComparison {

// Installs both on an open SQLite connection; false when SQLite refused.
bool install(sqlite3* db);

} // namespace TextComparison
