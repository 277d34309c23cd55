#include "database/TextComparison.h"

#include <QList>
#include <QString>
#include <QSysInfo>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace TextComparison {
namespace {

struct Item {
    enum Kind { Any, One, Char } kind;
    char32_t ch;
};

struct Pattern {
    QChar escape;
    std::vector<Item> items;
    bool valid = true; // false for a pattern ending in its escape character: it matches nothing
    // A pattern of ASCII literals and "%" only (the contains and starts-with searches): its literal
    // runs between the "%"s, folded. Empty `runs` when the pattern has anything else.
    std::vector<QByteArray> runs;
    bool endsWithAny = false;
};

// The runs of a pattern made of ASCII literals and "%" only.
void splitIntoRuns(Pattern& pattern) {
    std::vector<QByteArray> runs(1);
    for (const Item& item : pattern.items) {
        if (item.kind == Item::Any)
            runs.emplace_back();
        else if (item.kind == Item::Char && item.ch < 0x80)
            runs.back().append(char(item.ch));
        else
            return;
    }
    pattern.runs = std::move(runs);
    pattern.endsWithAny = !pattern.items.empty() && pattern.items.back().kind == Item::Any;
}

Pattern compile(const QString& text, QChar escape) {
    Pattern pattern;
    pattern.escape = escape;
    const QString escapeFolded = escape.isNull() ? QString() : QString(escape).toCaseFolded();
    const QList<uint> points = text.toCaseFolded().toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (!escapeFolded.isEmpty() && c == escapeFolded.front().unicode()) {
            if (++i == points.size()) {
                pattern.valid = false;
                break;
            }
            pattern.items.push_back({Item::Char, points[i]});
        } else if (c == U'%') {
            pattern.items.push_back({Item::Any, 0});
        } else if (c == U'_') {
            pattern.items.push_back({Item::One, 0});
        } else {
            pattern.items.push_back({Item::Char, c});
        }
    }
    if (pattern.valid)
        splitIntoRuns(pattern);
    return pattern;
}

constexpr size_t kNone = static_cast<size_t>(-1);

// Wildcard matching that backs up only to the last "%": linear in practice, never exponential.
// `at(i)` gives the text's i-th character, folded as the pattern is.
template <typename CharAt> bool matchesWith(const Pattern& pattern, qsizetype size, CharAt at) {
    if (!pattern.valid)
        return false;
    const std::vector<Item>& p = pattern.items;
    size_t pi = 0;
    qsizetype ti = 0;
    size_t starP = kNone;
    qsizetype starT = 0;
    while (ti < size) {
        if (pi < p.size() && (p[pi].kind == Item::One || (p[pi].kind == Item::Char && p[pi].ch == at(ti)))) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi].kind == Item::Any) {
            starP = pi++;
            starT = ti;
        } else if (starP != kNone) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].kind == Item::Any)
        ++pi;
    return pi == p.size();
}

bool matches(const Pattern& pattern, const QList<uint>& text) {
    return matchesWith(pattern, text.size(), [&text](qsizetype i) -> char32_t { return text[i]; });
}

// The same matching over ASCII text as it is stored, folded byte by byte: most names are ASCII,
// and converting each one would cost more than the match.
bool matchesAscii(const Pattern& pattern, const unsigned char* text, qsizetype size) {
    return matchesWith(pattern, size, [text](qsizetype i) { return foldAscii(text[i]); });
}

bool isAscii(const unsigned char* text, qsizetype size) {
    return std::all_of(text, text + size, [](unsigned char c) { return c < 0x80; });
}

enum class RunMatch { No, Yes, NotAscii };

// Whether `run` lies at `at` of the text, folded; a byte outside ASCII never equals a run's byte.
bool runAt(const QByteArray& run, const unsigned char* text, qsizetype at) {
    for (qsizetype j = 0; j < run.size(); ++j) {
        if (foldAscii(text[at + j]) != static_cast<unsigned char>(run[j]))
            return false;
    }
    return true;
}

// Eight bytes hold this byte in each: the exact zero-byte test below needs no false alarms.
constexpr quint64 everyByte(unsigned char c) {
    return 0x0101010101010101ULL * c;
}

// High bit set in each byte of x that is zero.
constexpr quint64 zeroBytes(quint64 x) {
    constexpr quint64 low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((x & low7) + low7) | x | low7);
}

// Where the byte loop of findRun must start: past every eight ASCII bytes in which no place holds
// the run's first two bytes (folded), seven places at a time. A byte beyond ASCII or a possible start
// stops it, so the byte loop still meets them in order.
qsizetype skipPlainBytes(const QByteArray& run, const unsigned char* text, qsizetype size, qsizetype i,
                         qsizetype last) {
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return i; // the shift below pairs neighbouring bytes in little-endian order
    auto caseBit = [](unsigned char c) { return c >= 'a' && c <= 'z' ? everyByte(0x20) : 0; };
    const auto first = static_cast<unsigned char>(run[0]);
    const auto second = static_cast<unsigned char>(run[1]);
    const quint64 firstBit = caseBit(first), secondBit = caseBit(second);
    for (; i + 8 <= size && i + 6 <= last; i += 7) {
        quint64 x = 0;
        std::memcpy(&x, text + i, sizeof x);
        if ((x & everyByte(0x80)) != 0)
            break;
        const quint64 starts = zeroBytes((x | firstBit) ^ everyByte(first)) &
                               (zeroBytes((x | secondBit) ^ everyByte(second)) >> 8);
        if (starts != 0)
            break;
    }
    return i;
}

// The first place at or after `from` where `run` lies, as a case-blind substring search over the
// stored bytes. -1 when it lies nowhere and every byte from `from` on is ASCII; -2 at the first
// byte outside ASCII met before it was found: folding such a character may give ASCII letters.
qsizetype findRun(const QByteArray& run, const unsigned char* text, qsizetype size, qsizetype from) {
    if (run.isEmpty())
        return from;
    const unsigned char first = run[0];
    const unsigned char firstUpper = (first >= 'a' && first <= 'z') ? first - 32 : first;
    const qsizetype last = size - run.size(); // the last place the run can start
    qsizetype i = from;
    if (run.size() >= 2)
        i = skipPlainBytes(run, text, size, i, last);
    for (; i <= last; ++i) {
        const unsigned char c = text[i];
        if (c >= 0x80)
            return -2;
        if ((c == first || c == firstUpper) && runAt(run, text, i))
            return i;
    }
    return isAscii(text + i, size - i) ? -1 : -2;
}

// A pattern of literal runs and "%" over text as it is stored, in one pass: the runs are placed
// leftmost, one after the other. The answer holds for the folded text as long as every byte it
// rests on is ASCII, since ASCII characters fold one to one; NotAscii leaves the text to the
// general matcher.
RunMatch matchRuns(const Pattern& pattern, const unsigned char* text, qsizetype size) {
    const std::vector<QByteArray>& runs = pattern.runs;
    // Without a final "%" the pattern's end is tied to the text's: only ASCII text is decided here.
    if (!pattern.endsWithAny && !isAscii(text, size))
        return RunMatch::NotAscii;
    const QByteArray& head = runs.front();
    for (qsizetype j = 0; j < head.size(); ++j) {
        if (j >= size)
            return RunMatch::No;
        if (text[j] >= 0x80)
            return RunMatch::NotAscii;
        if (foldAscii(text[j]) != static_cast<unsigned char>(head[j]))
            return RunMatch::No;
    }
    if (runs.size() == 1)
        return head.size() == size ? RunMatch::Yes : RunMatch::No;
    qsizetype at = head.size();
    for (size_t r = 1; r + 1 < runs.size(); ++r) {
        const qsizetype found = findRun(runs[r], text, size, at);
        if (found < 0)
            return found == -1 ? RunMatch::No : RunMatch::NotAscii;
        at = found + runs[r].size();
    }
    const QByteArray& tail = runs.back(); // empty when the pattern ends with "%"
    if (size - at < tail.size())
        return RunMatch::No;
    return runAt(tail, text, size - tail.size()) ? RunMatch::Yes : RunMatch::No;
}

QString textOf(sqlite3_value* value) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                             sqlite3_value_bytes(value));
}

void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // A NULL argument gives NULL. A pattern kept from an earlier row is no NULL: this runs for every
    // row, so the texts' pointers tell before their types are asked.
    auto* cached = static_cast<Pattern*>(sqlite3_get_auxdata(context, 0));
    const auto* text = sqlite3_value_text(argv[1]);
    const auto* e = argc == 3 ? sqlite3_value_text(argv[2]) : nullptr;
    if ((!cached && sqlite3_value_type(argv[0]) == SQLITE_NULL) ||
        (!text && sqlite3_value_type(argv[1]) == SQLITE_NULL) ||
        (argc == 3 && !e && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(context);
        return;
    }
    if (!text || (argc == 3 && !e)) {
        sqlite3_result_error_nomem(context);
        return;
    }
    QChar escape;
    if (argc == 3) {
        // Every LIKE of the program has the same one-byte escape: read it without a conversion.
        if (sqlite3_value_bytes(argv[2]) == 1 && e[0] < 0x80) {
            escape = QLatin1Char(char(e[0]));
        } else {
            const QString decoded = textOf(argv[2]);
            if (decoded.size() != 1) {
                sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
                return;
            }
            escape = decoded.front();
        }
    }
    // The pattern is compiled once per statement: SQLite keeps it while argument 0 stays the same.
    std::unique_ptr<Pattern> fresh;
    if (!cached || cached->escape != escape) {
        fresh = std::make_unique<Pattern>(compile(textOf(argv[0]), escape));
        cached = fresh.get();
    }
    const qsizetype size = sqlite3_value_bytes(argv[1]);
    bool match = false;
    const RunMatch quick = cached->runs.empty() ? RunMatch::NotAscii : matchRuns(*cached, text, size);
    if (quick != RunMatch::NotAscii)
        match = quick == RunMatch::Yes;
    else if (cached->runs.empty() && isAscii(text, size))
        match = matchesAscii(*cached, text, size);
    else
        match = matches(*cached, textOf(argv[1]).toCaseFolded().toUcs4());
    sqlite3_result_int(context, match ? 1 : 0);
    if (fresh)
        sqlite3_set_auxdata(context, 0, fresh.release(), [](void* p) { delete static_cast<Pattern*>(p); });
}

int sign(int order) {
    return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

int collateNoCase(void*, int lengthA, const void* a, int lengthB, const void* b) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    // ASCII text is compared byte by byte as it comes, with the order the folded comparison below
    // gives it; the first byte that is not ASCII hands both texts to that comparison.
    const int common = std::min(lengthA, lengthB);
    bool ascii = true;
    for (int i = 0; i < common; ++i) {
        if ((x[i] | y[i]) >= 0x80) {
            ascii = false;
            break;
        }
        const char32_t cx = foldAscii(x[i]);
        const char32_t cy = foldAscii(y[i]);
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    if (ascii) {
        const unsigned char* rest = lengthA > lengthB ? x : y;
        for (int i = common; i < std::max(lengthA, lengthB) && ascii; ++i)
            ascii = rest[i] < 0x80;
    }
    if (ascii)
        return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
    const QString left = QString::fromUtf8(reinterpret_cast<const char*>(x), lengthA);
    const QString right = QString::fromUtf8(reinterpret_cast<const char*>(y), lengthB);
    return sign(left.compare(right, Qt::CaseInsensitive));
}

} // namespace

int compareNoCase(QStringView a, QStringView b) {
    // The collation's rule over the same characters: ASCII folded unit by unit until the first unit
    // beyond ASCII, which hands both texts to Qt's comparison.
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype i = 0;
    // Equal ASCII units need no folding: passed four at a time (names share long beginnings).
    for (; i + 4 <= common; i += 4) {
        quint64 x = 0;
        quint64 y = 0;
        std::memcpy(&x, a.utf16() + i, sizeof x);
        std::memcpy(&y, b.utf16() + i, sizeof y);
        if (x != y || ((x | y) & 0xFF80FF80FF80FF80ULL) != 0)
            break;
    }
    for (; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if ((x | y) >= 0x80)
            return sign(a.compare(b, Qt::CaseInsensitive));
        const char32_t cx = foldAscii(x);
        const char32_t cy = foldAscii(y);
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    const QStringView rest = a.size() > b.size() ? a.sliced(common) : b.sliced(common);
    for (const QChar c : rest) {
        if (c.unicode() >= 0x80)
            return sign(a.compare(b, Qt::CaseInsensitive));
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool install(sqlite3* db) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collateNoCase, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}

} // namespace TextComparison
