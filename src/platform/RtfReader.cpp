/*
 * Parses rich text bytes into an RtfDocument in one pass. run walks the bytes and sends braces to
 * a stack of group states, each copied from its parent and dropped on close, backslashes to
 * control sequences, and other bytes to literal text. Text bytes wait in a buffer until a control
 * word, a group edge or a Unicode escape flushes them through the current code page; the decoded
 * characters join the current paragraph, starting a new run whenever the format changes. The
 * colour table and skipped destinations are kept as the group's destination, and closing the
 * outermost group ends the reading.
 */
#include "platform/RtfReader.h"

#include "platform/AppError.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <vector>

namespace {

// Real files nest a few dozen groups at most; deeper nesting only serves to exhaust memory.
constexpr int kMaxDepth = 1000;
// Longest control word the format allows; longer ones are read whole and ignored.
constexpr int kMaxWordLength = 32;

// Text collects characters; Skip drops everything until the group closes; ColorTable turns red,
// green and blue words and semicolons into colour entries.
enum class Destination { Text, Skip, ColorTable };

// Everything a group inherits from its parent and restores when it closes.
struct GroupState {
    // Copied into each child group, so a change such as \b made inside braces ends with them.
    RtfCharFormat format;
    RtfAlignment alignment = RtfAlignment::Left;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
    bool starred = false; // the group began with \*: an unknown destination is skipped
};

// Destinations that hold no text for the reader (tables, pictures, document facts, fields'
// instructions, headers and notes).
bool isSkippedDestination(const QByteArray& word) {
    // Checked for every control word in a group that is not yet skipped, so one of these words
    // skips the rest of its group wherever it appears in it.
    static const QList<QByteArray> words{"fonttbl",
                                         "filetbl",
                                         "stylesheet",
                                         "listtable",
                                         "listoverridetable",
                                         "revtbl",
                                         "rsidtbl",
                                         "info",
                                         "pict",
                                         "object",
                                         "objdata",
                                         "header",
                                         "headerl",
                                         "headerr",
                                         "headerf",
                                         "footer",
                                         "footerl",
                                         "footerr",
                                         "footerf",
                                         "footnote",
                                         "fldinst",
                                         "xmlnstbl",
                                         "themedata",
                                         "colorschememapping",
                                         "datastore",
                                         "latentstyles",
                                         "generator",
                                         "nonshppict",
                                         "annotation",
                                         "atnid",
                                         "atnauthor",
                                         "txe",
                                         "xe",
                                         "tc",
                                         "private",
                                         "bkmkstart",
                                         "bkmkend",
                                         "pgdsctbl",
                                         "mmathPr",
                                         "userprops",
                                         "docvar",
                                         "shpinst"};
    return words.contains(word);
}

// Windows code page 1252, the default of the format, for the bytes where it differs from Latin-1.
QChar fromCp1252(uchar byte) {
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Only 0x80 to 0x9F use the table; its zero entries become U+0000, which isShowable later
    // drops, and other bytes keep their Latin-1 code point.
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(high[byte - 0x80]);
    return QChar(byte);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a non-hex character, which ends a \'hh escape.
    return -1;
}

// A character the views can show: no control characters besides tab and the line separator.
bool isShowable(QChar c) {
    const char16_t u = c.unicode();
    if (u == u'\t' || u == QChar::LineSeparator)
        return true;
    // Drops C0 and C1 controls, DEL, and the noncharacters U+FFFE and U+FFFF.
    return !(u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xFFFE || u == 0xFFFF);
}

class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    // Stops at the end of data or once the outermost group closes, then flushes buffered bytes; a
    // last paragraph is kept only if it holds text.
    RtfDocument run() {
        const qsizetype size = m_data.size();
        while (m_pos < size && !m_finished) {
            const char c = m_data[m_pos++];
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                controlSequence();
                break;
            // Bare line ends are not text; only \par or a backslash before a line end breaks a
            // paragraph.
            case '\r':
            case '\n':
                break;
            default:
                literal(uchar(c));
                break;
            }
        }
        flushBytes();
        endParagraph(false);
        return std::move(m_document);
    }

private:
    // Valid only while the stack is non-empty; callers check m_stack.empty first where it can be.
    GroupState& state() { return m_stack.back(); }

    void openGroup() {
        flushBytes();
        // A pending count of Unicode fallback characters does not cross a group boundary.
        m_skipPending = 0;
        // The first brace creates the root state with defaults; the depth limit applies only to
        // nested groups.
        if (m_stack.empty()) {
            m_stack.push_back({});
            return;
        }
        // Throws rather than grow the stack past kMaxDepth groups.
        if (int(m_stack.size()) >= kMaxDepth)
            throw AppError(ErrorNumber::InvalidFileFormat);
        GroupState child = state();
        // \* marks only the group it appears in, so each child starts unstarred.
        child.starred = false;
        m_stack.push_back(child);
    }

    void closeGroup() {
        flushBytes();
        m_skipPending = 0;
        if (m_stack.empty())
            return;
        // A last colour entry missing its semicolon is still added when the table's group ends.
        if (state().destination == Destination::ColorTable && m_colorStarted)
            addColor();
        m_stack.pop_back();
        if (m_stack.empty())
            m_finished = true; // the outermost group is the whole file
    }

    void controlSequence() {
        // A lone backslash at the end of the data is dropped.
        if (m_pos >= m_data.size())
            return;
        const char c = m_data[m_pos];
        // A letter starts a control word; any other character after the backslash is a control
        // symbol handled here.
        if (isAsciiLetter(c)) {
            controlWord();
            return;
        }
        ++m_pos;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            // Escaped braces and backslashes are text bytes, under the same colour table, skip and
            // fallback rules as other text.
            literal(uchar(c));
            break;
        case '\'':
            hexEscape();
            break;
        case '*':
            if (!m_stack.empty())
                state().starred = true;
            break;
        case '~':
            symbol(QChar(0x00A0));
            break;
        case '_':
            symbol(QChar(0x2011));
            break;
        // A backslash followed by a line end breaks the paragraph, as \par does.
        case '\r':
        case '\n':
            paragraphBreak();
            break;
        default: // \- optional hyphen, \| \: and unknown symbols show nothing
            consumeSkipped();
            break;
        }
    }

    void symbol(QChar c) {
        if (consumeSkipped())
            return;
        flushBytes();
        character(c);
    }

    static bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void controlWord() {
        const qsizetype size = m_data.size();
        const qsizetype start = m_pos;
        while (m_pos < size && isAsciiLetter(m_data[m_pos]))
            ++m_pos;
        // A word longer than kMaxWordLength becomes "?", which matches no known word, so it is
        // ignored once its parameter is read.
        const QByteArray word = m_pos - start <= kMaxWordLength ? m_data.mid(start, m_pos - start) : "?";
        std::optional<int> parameter;
        bool negative = false;
        // A minus counts only when a digit follows; otherwise it stays to be read as text.
        if (m_pos < size && m_data[m_pos] == '-' && m_pos + 1 < size && isDigit(m_data[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        if (m_pos < size && isDigit(m_data[m_pos])) {
            qint64 value = 0;
            while (m_pos < size && isDigit(m_data[m_pos])) {
                // Clamped so large parameters cannot overflow: \fs99999999999 gives INT_MAX, which
                // fs then caps at kMaxHalfPoints.
                value = std::min<qint64>(value * 10 + (m_data[m_pos] - '0'), INT_MAX);
                ++m_pos;
            }
            parameter = int(negative ? -value : value);
        }
        // One space after a control word delimits it and is not text.
        if (m_pos < size && m_data[m_pos] == ' ')
            ++m_pos;
        apply(word, parameter);
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void hexEscape() {
        const qsizetype size = m_data.size();
        int value = 0;
        int digits = 0;
        // Reads at most two hex digits: \'4 alone gives 4; \'zz gives nothing, and the z's are
        // read next as text.
        while (digits < 2 && m_pos < size && hexValue(m_data[m_pos]) >= 0) {
            value = value * 16 + hexValue(m_data[m_pos]);
            ++m_pos;
            ++digits;
        }
        if (digits == 0)
            return;
        if (consumeSkipped())
            return;
        // Bytes are buffered, not decoded, so a multi-byte character written as several \'hh
        // escapes decodes whole.
        if (!m_stack.empty() && state().destination == Destination::Text)
            m_bytes.append(char(value));
    }

    // The characters that stand in for a \uN for readers without Unicode are dropped.
    bool consumeSkipped() {
        // The count is set by unicode; each fallback character, hex escape, symbol or ordinary
        // control word uses one.
        if (m_skipPending <= 0)
            return false;
        --m_skipPending;
        return true;
    }

    void apply(const QByteArray& word, std::optional<int> parameter) {
        if (m_stack.empty())
            return;
        // Checked before the Skip test, so binary bytes are jumped over in every destination; the
        // length is clamped to the remaining data, and a missing or negative one skips nothing.
        if (word == "bin") {
            // Binary data of the given length follows; it is never text.
            flushBytes();
            const qint64 length = std::clamp<qint64>(parameter.value_or(0), 0, m_data.size() - m_pos);
            m_pos += length;
            return;
        }
        GroupState& s = state();
        // Nested groups inherit Skip through the copied state, so a skipped destination's whole
        // subtree is ignored.
        if (s.destination == Destination::Skip)
            return;
        // Text before the word has already been flushed and stays; everything after it in the
        // group is skipped.
        if (s.starred || isSkippedDestination(word)) {
            flushBytes();
            s.starred = false;
            s.destination = Destination::Skip;
            return;
        }
        // A new colour table replaces any earlier one.
        if (word == "colortbl") {
            flushBytes();
            s.destination = Destination::ColorTable;
            m_colors.clear();
            m_colorStarted = false;
            m_red = m_green = m_blue = 0;
            return;
        }
        // Inside the colour table only red, green and blue count; other words are ignored.
        if (s.destination == Destination::ColorTable) {
            colorWord(word, parameter);
            return;
        }
        if (word == "u") {
            unicode(parameter.value_or(0));
            return;
        }
        // Any other control word within a fallback counts as one fallback character and is
        // dropped.
        if (consumeSkipped())
            return;
        flushBytes();
        textWord(word, parameter);
    }

    void colorWord(const QByteArray& word, std::optional<int> parameter) {
        // Components are clamped to 0..255; a missing parameter gives 0.
        const int value = std::clamp(parameter.value_or(0), 0, 255);
        if (word == "red")
            m_red = value;
        else if (word == "green")
            m_green = value;
        else if (word == "blue")
            m_blue = value;
        else
            return;
        m_colorStarted = true;
    }

    void addColor() {
        // An entry with no colour words, such as the leading ";" of a table, is nullopt, so \cf0
        // then keeps the view's own colour.
        m_colors.push_back(m_colorStarted ? std::optional<QColor>(QColor(m_red, m_green, m_blue))
                                          : std::nullopt);
        m_colorStarted = false;
        m_red = m_green = m_blue = 0;
    }

    void textWord(const QByteArray& word, std::optional<int> parameter) {
        static const QHash<QByteArray, char16_t> symbols{
            {"tab", u'\t'},        {"cell", u'\t'},     {"line", QChar::LineSeparator},
            {"emdash", 0x2014},    {"endash", 0x2013},  {"bullet", 0x2022},
            {"lquote", 0x2018},    {"rquote", 0x2019},  {"ldblquote", 0x201C},
            {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002},
            {"qmspace", 0x2005},   {"zwj", 0x200D},     {"zwnj", 0x200C}};
        GroupState& s = state();
        RtfCharFormat& f = s.format;
        // A missing or nonzero parameter turns a toggle on: \b and \b1 set bold, \b0 clears it.
        const bool on = parameter.value_or(1) != 0;
        if (const auto symbol = symbols.constFind(word); symbol != symbols.constEnd()) {
            character(QChar(*symbol));
        } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
            paragraphBreak();
        } else if (word == "b") {
            f.bold = on;
        } else if (word == "i") {
            f.italic = on;
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash" ||
                   word == "ulth" || word == "ulwave") {
            f.underline = on;
        } else if (word == "ulnone") {
            f.underline = false;
        } else if (word == "fs") {
            const int size = parameter.value_or(24);
            // A missing parameter gives 24 half points (12 pt); zero or negative leaves the view's
            // size; more than kMaxHalfPoints is capped.
            f.halfPoints = size <= 0 ? 0 : std::min(size, Rtf::kMaxHalfPoints);
        } else if (word == "cf") {
            const int index = parameter.value_or(0);
            // The index refers to the colour table read so far; an unknown index leaves the view's
            // colour.
            f.color =
                index >= 0 && index < qsizetype(m_colors.size()) ? m_colors[size_t(index)] : std::nullopt;
        } else if (word == "plain") {
            f = {};
        } else if (word == "pard") {
            s.alignment = RtfAlignment::Left;
        } else if (word == "ql") {
            s.alignment = RtfAlignment::Left;
        } else if (word == "qc") {
            s.alignment = RtfAlignment::Center;
        } else if (word == "qr") {
            s.alignment = RtfAlignment::Right;
        } else if (word == "qj") {
            s.alignment = RtfAlignment::Justify;
        } else if (word == "uc") {
            s.unicodeSkip = std::clamp(parameter.value_or(1), 0, 16);
        } else if (word == "ansicpg") {
            codePage(parameter.value_or(1252));
        }
    }

    void unicode(int value) {
        flushBytes();
        if (value < 0)
            value += 65536;
        character(value >= 0 && value <= 0xFFFF ? QChar(char16_t(value))
                                                : QChar(QChar::ReplacementCharacter));
        m_skipPending = state().unicodeSkip;
    }

    void codePage(int page) {
        // Every \ansicpg first returns to the built-in 1252 table; a code page Qt does not know
        // keeps it.
        m_decoder.reset();
        if (page == 1252 || page <= 0)
            return;
        const QByteArray number = QByteArray::number(page);
        // Tries Qt's "windows-N" name first, then "CPN".
        auto decoder = std::make_unique<QStringDecoder>(("windows-" + number).constData());
        if (!decoder->isValid())
            decoder = std::make_unique<QStringDecoder>(("CP" + number).constData());
        if (decoder->isValid())
            m_decoder = std::move(decoder);
    }

    void literal(uchar byte) {
        if (m_stack.empty())
            return;
        GroupState& s = state();
        if (s.destination == Destination::ColorTable) {
            // Semicolons end colour entries; other text in the table is ignored.
            if (byte == ';')
                addColor();
            return;
        }
        if (s.destination != Destination::Text)
            return;
        if (consumeSkipped())
            return;
        m_bytes.append(char(byte));
    }

    // Bytes of text are collected so that a multi-byte code page sees its sequences whole.
    void flushBytes() {
        if (m_bytes.isEmpty())
            return;
        QString text;
        if (m_decoder) {
            text = m_decoder->decode(m_bytes);
        } else {
            text.reserve(m_bytes.size());
            for (char b : std::as_const(m_bytes))
                text.append(fromCp1252(uchar(b)));
        }
        m_bytes.clear();
        for (QChar c : std::as_const(text))
            character(c);
    }

    void character(QChar c) {
        // Characters outside Text groups, such as in the colour table or skipped destinations, are
        // dropped.
        if (m_stack.empty() || state().destination != Destination::Text)
            return;
        if (!isShowable(c))
            return;
        // The paragraph takes the alignment in force at its latest character, and again when it
        // ends.
        m_paragraph.alignment = state().alignment;
        const RtfCharFormat& f = state().format;
        // Consecutive characters with equal formats share a run; a format change starts a new run.
        if (m_paragraph.runs.isEmpty() || !(m_paragraph.runs.last().format == f))
            m_paragraph.runs.append({QString(), f});
        m_paragraph.runs.last().text.append(c);
    }

    void paragraphBreak() {
        // A paragraph break inside a skipped destination leaves the text unbroken.
        if (m_stack.empty() || state().destination != Destination::Text)
            return;
        flushBytes();
        endParagraph(true);
    }

    void endParagraph(bool always) {
        // always is true for explicit breaks, so empty paragraphs are kept; the final paragraph is
        // kept only if it has runs.
        if (!always && m_paragraph.runs.isEmpty())
            return;
        if (!m_stack.empty())
            m_paragraph.alignment = state().alignment;
        for (RtfRun& run : m_paragraph.runs)
            replaceLoneSurrogates(run.text);
        m_document.paragraphs.append(std::move(m_paragraph));
        m_paragraph = {};
    }

    static void replaceLoneSurrogates(QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A high-low pair is kept and stepped over; every other surrogate becomes U+FFFD. Runs
            // are checked separately, so a pair split across two formats is replaced.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            if (text[i].isSurrogate())
                text[i] = QChar(QChar::ReplacementCharacter);
        }
    }

    // A reference: the Reader must not outlive the data it was given.
    const QByteArray& m_data;
    qsizetype m_pos = 0;
    bool m_finished = false;
    std::vector<GroupState> m_stack;
    int m_skipPending = 0;
    // Raw text bytes waiting to be decoded by flushBytes.
    QByteArray m_bytes;
    // Null means the built-in 1252 table.
    std::unique_ptr<QStringDecoder> m_decoder;
    std::vector<std::optional<QColor>> m_colors;
    // True once the colour entry being built has seen a red, green or blue word.
    bool m_colorStarted = false;
    int m_red = 0, m_green = 0, m_blue = 0;
    RtfParagraph m_paragraph;
    RtfDocument m_document;
};

} // namespace

// \line separators become "\n", so the plain text shows them as line breaks.
QString RtfParagraph::text() const {
    QString text;
    for (const RtfRun& run : runs)
        text += run.text;
    return text.replace(QChar::LineSeparator, QLatin1Char('\n'));
}

QString RtfDocument::plainText() const {
    QStringList lines;
    for (const RtfParagraph& paragraph : paragraphs)
        lines << paragraph.text();
    return lines.join(QLatin1Char('\n'));
}

namespace Rtf {

bool looksLikeRtf(const QByteArray& data) {
    qsizetype start = 0;
    // Leading whitespace is allowed: "\n {\rtf1" passes; the match itself is case-sensitive.
    while (start < data.size() && std::isspace(uchar(data[start])))
        ++start;
    return QByteArrayView(data).sliced(start).startsWith("{\\rtf");
}

RtfDocument read(const QByteArray& data) {
    if (!looksLikeRtf(data))
        throw AppError(ErrorNumber::InvalidFileFormat);
    // The Reader is a temporary, so the data it refers to outlives it.
    return Reader(data).run();
}

} // namespace Rtf
