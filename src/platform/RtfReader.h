#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// How a run of text looks. Unset values leave the view's own font size and colour.
struct RtfCharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // font size in half points; 0 = the view's own size
    std::optional<QColor> color;

    bool operator==(const RtfCharFormat&) const = default;
};

struct RtfRun {
    QString text;
    RtfCharFormat format;
};

enum class RtfAlignment { Left, Center, Right, Justify };

struct RtfParagraph {
    RtfAlignment alignment = RtfAlignment::Left;
    QList<RtfRun> runs;

    QString text() const;
};

struct RtfDocument {
    QList<RtfParagraph> paragraphs;

    // The text of every paragraph, joined by "\n"; line breaks inside a paragraph are "\n" too.
    QString plainText() const;
};

// A small reader of the rich text format: paragraphs, bold, italic, underline, font size, the colour
// table, alignment, tabs and line breaks, the \'hh and \uN escapes. Destinations it does not know
// (font and style tables, pictures, fields' instructions, anything marked \*) are skipped. Text holds
// no control characters other than tabs and line separators, and no unpaired surrogates.
namespace Rtf {

// The largest font size a file can ask for, in half points.
constexpr int kMaxHalfPoints = 3276;

// True when the data begins like a rich text file ("{\rtf" after any blanks).
bool looksLikeRtf(const QByteArray& data);

// Reads a rich text file. Data that is not rich text, or whose groups nest deeper than any real
// file does, raises 321 "Invalid file format". A truncated file gives the text it held; whatever
// follows the closing brace of the outermost group is ignored.
RtfDocument read(const QByteArray& data);

} // namespace Rtf
