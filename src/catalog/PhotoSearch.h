#pragma once

#include <QString>
#include <functional>

class Database;
class Recordset;

// The photo search by file name over photolog, apart from its window.
namespace PhotoSearch {

enum class Kind { StartsWith, Contains, Exact };

// Opens the rows whose file name matches `text` (already trimmed) by `kind`. The text is bound, so
// "%", "_" and "'" are plain characters; "*" and "?" are the wildcards of the two LIKE kinds.
Recordset find(Database& catalogue, Kind kind, const QString& text);

// More matches than this are offered to the report viewer instead of the panes.
inline constexpr int PaneMatches = 65;

// The texts of one search: the two panes, the report of every match read, and their counts.
struct Result {
    // The panes' texts hold the matches they show: the first 65 and the end line. When the matches go
    // to the report viewer the panes stay hidden, and their texts stop at 65.
    QString names;     // left pane
    QString locations; // right pane
    QString report;
    qint64 matches = 0;
    qint64 lines = 0;
    bool allMatches = false; // the matches go to the report viewer
};

// Reads the rows of `rows` into the pane and report texts. After 65 matches with a further row,
// `askForAll` decides: true reads on to the last row for the report viewer, false stops there.
Result fill(Recordset& rows, const std::function<bool()>& askForAll);

} // namespace PhotoSearch
