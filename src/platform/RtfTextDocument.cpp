/*
 * Fills a QTextDocument from an RtfDocument: each paragraph becomes a block with its alignment,
 * and each run is inserted with its weight, italics, underline, size and colour. The whole fill is
 * one edit block, so it counts as a single undo step.
 */
#include "platform/RtfTextDocument.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {
Qt::Alignment toQt(RtfAlignment alignment) {
    switch (alignment) {
    case RtfAlignment::Center:
        return Qt::AlignHCenter;
    case RtfAlignment::Right:
        return Qt::AlignRight;
    case RtfAlignment::Justify:
        return Qt::AlignJustify;
    case RtfAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

QTextCharFormat toQt(const RtfCharFormat& format) {
    QTextCharFormat f;
    f.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(format.italic);
    f.setFontUnderline(format.underline);
    // Zero leaves the view's size; 24 half points give 12 pt.
    if (format.halfPoints > 0)
        f.setFontPointSize(format.halfPoints / 2.0);
    if (format.color)
        f.setForeground(*format.color);
    return f;
}
} // namespace

void fillFromRtf(QTextDocument& target, const RtfDocument& rtf) {
    target.clear();
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    bool first = true;
    for (const RtfParagraph& paragraph : rtf.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(toQt(paragraph.alignment));
        // A cleared document still holds one empty block; the first paragraph reuses it so no
        // blank line leads the text.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const RtfRun& run : paragraph.runs)
            cursor.insertText(run.text, toQt(run.format));
    }
    cursor.endEditBlock();
}
