#pragma once

#include <QStringView>

struct sqlite3;

// Text comparisons ignore letter case for every alphabet, not for ASCII letters only: the
// connection's NOCASE collation (which every text column carries) and LIKE are replaced by
// versions that fold case the way QString does. Files stay plain SQLite files.
namespace TextComparison {

// Installs both on an open SQLite connection; false when SQLite refused.
bool install(sqlite3* db);

// The order of the NOCASE collation over text as Qt holds it: below, at or above zero as the
// database puts a before, level with or after b. Code that decides outside the database what an
// equality on a text column would find compares with this.
int compareNoCase(QStringView a, QStringView b);

// An ASCII letter in lower case; any other character as it is. The fast paths of the comparisons
// fold with this until they meet a character beyond ASCII.
constexpr char32_t foldAscii(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

} // namespace TextComparison
