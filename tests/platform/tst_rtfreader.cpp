/*
 * Tests for Rtf::read, which turns RTF bytes into paragraphs that each have an alignment and a
 * list of formatted runs, and for fillFromRtf, which writes such a result into a QTextDocument.
 * describe flattens a parsed document into one string, so each data row checks text, formatting
 * and paragraph breaks in a single comparison. Input that does not start as RTF, or nests groups
 * too deeply, is expected to throw InvalidFileFormat.
 */
#include "ErrorCapture.h"
#include "Sandbox.h"
#include "platform/AppError.h"
#include "platform/RtfReader.h"
#include "platform/RtfTextDocument.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// A compact picture of a document: paragraphs joined by "|", an alignment other than left as "^c ",
// "^r " or "^j ", and each formatted run as "[tags:text]" (tags b, i, u, fsN, #rrggbb).
QString describe(const RtfDocument& doc) {
    QStringList paragraphs;
    for (const RtfParagraph& p : doc.paragraphs) {
        QString out;
        if (p.alignment == RtfAlignment::Center)
            out += QStringLiteral("^c ");
        else if (p.alignment == RtfAlignment::Right)
            out += QStringLiteral("^r ");
        else if (p.alignment == RtfAlignment::Justify)
            out += QStringLiteral("^j ");
        for (const RtfRun& run : p.runs) {
            QStringList tags;
            if (run.format.bold)
                tags << QStringLiteral("b");
            if (run.format.italic)
                tags << QStringLiteral("i");
            if (run.format.underline)
                tags << QStringLiteral("u");
            // A size of zero means none was set and adds no tag.
            if (run.format.halfPoints)
                tags << QStringLiteral("fs%1").arg(run.format.halfPoints);
            // A run without a colour has no tag and takes the view's own colour.
            if (run.format.color)
                tags << run.format.color->name();
            // Line breaks inside a paragraph show as '\n', which keeps them apart from the '|'
            // placed between paragraphs.
            const QString text = QString(run.text).replace(QChar::LineSeparator, QLatin1Char('\n'));
            // Unformatted text appears bare, without brackets.
            out += tags.isEmpty() ? text
                                  : QLatin1Char('[') + tags.join(QLatin1Char(',')) + QLatin1Char(':') + text +
                                        QLatin1Char(']');
        }
        paragraphs << out;
    }
    return paragraphs.join(QLatin1Char('|'));
}
} // namespace

class TestRtfReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renders_data();
    void renders();
    void refusesWhatIsNotRichText_data();
    void refusesWhatIsNotRichText();
    void fillsATextDocument();
};

void TestRtfReader::renders_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("paragraphs") << QByteArray("{\\rtf1\\ansi one\\par two\\par\r\nthree}")
                                << QStringLiteral("one|two|three");
    QTest::newRow("line ends in the file are not text")
        << QByteArray("{\\rtf1 one\r\ntwo\ntogether}") << QStringLiteral("onetwotogether");
    // A control word takes one following space as its delimiter, so in "\i0  c" only the second
    // space stays in the text.
    QTest::newRow("bold and italic runs, switched off by 0")
        << QByteArray("{\\rtf1 a {\\b bold} \\i it\\i0  c}") << QStringLiteral("a [b:bold] [i:it] c");
    QTest::newRow("underline until ulnone, group restores")
        << QByteArray("{\\rtf1 {\\ul x\\ulnone y}{\\b\\i\\ul z}w}") << QStringLiteral("[u:x]y[b,i,u:z]w");
    QTest::newRow("font size in half points, plain resets")
        << QByteArray("{\\rtf1 {\\fs40 big}\\fs16 small\\plain  norm}")
        << QStringLiteral("[fs40:big][fs16:small] norm");
    // The huge size is not kept as written; the test expects it limited to 3276 half points.
    QTest::newRow("font size clamped")
        << QByteArray("{\\rtf1\\fs99999999999 x}") << QStringLiteral("[fs3276:x]");
    // The leading ';' makes entry 0 empty, so cf1 is the first defined colour, red, and cf2 is
    // blue; cf9 is past the end of the table and gets no colour. The two spaces after cf1 leave
    // one, giving " red".
    QTest::newRow("colour table; cf0, auto and missing entries take the view's colour")
        << QByteArray("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                      "\\cf2 blue\\cf1  red\\cf0  auto\\cf9  none}")
        << QStringLiteral("[#0000ff:blue][#ff0000: red] auto none");
    QTest::newRow("tab and line break")
        << QByteArray("{\\rtf1 a\\tab b\\line c}") << QStringLiteral("a\tb\nc");
    QTest::newRow("escaped braces and backslash")
        << QByteArray("{\\rtf1 \\{x\\}\\\\}") << QStringLiteral("{x}\\");
    // Hex escapes are decoded through code page 1252, so bytes above 0x7f become the matching
    // Unicode characters shown in the expected text.
    QTest::newRow("hex escapes in code page 1252")
        << QByteArray("{\\rtf1\\ansi caf\\'e9 \\'80\\'96}") << QStringLiteral("caf\u00e9 \u20ac\u2013");
    QTest::newRow("unicode escape skips its stand-in")
        << QByteArray("{\\rtf1 \\u8364?5 \\uc2\\u233\\'3f\\'3fe \\uc0\\u233 x}")
        << QStringLiteral("\u20ac5 \u00e9e \u00e9x");
    // Negative values count down from 65536: -10179 gives 0xD83D and -8704 gives 0xDE00, a high
    // and low surrogate that together are U+1F600.
    QTest::newRow("negative unicode escapes form a surrogate pair")
        << QByteArray("{\\rtf1 \\u-10179?\\u-8704?!}") << QStringLiteral("\U0001F600!");
    QTest::newRow("a lone surrogate becomes the replacement character")
        << QByteArray("{\\rtf1 \\u-10179?x}") << QStringLiteral("\ufffdx");
    QTest::newRow("symbols") << QByteArray("{\\rtf1 \\bullet\\~\\emdash\\lquote q\\rquote\\-}")
                             << QStringLiteral("\u2022\u00a0\u2014\u2018q\u2019");
    // The font table, stylesheet, info and picture groups are dropped with all the text inside
    // them.
    QTest::newRow("known destinations skipped")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\stylesheet{\\s0 Normal;}}"
                      "{\\info{\\title Secret}{\\author Me}}{\\pict\\pngblip 89504e47}body}")
        << QStringLiteral("body");
    QTest::newRow("unknown starred destination skipped, nested groups too")
        << QByteArray("{\\rtf1 a{\\*\\unknowndest hidden{\\b more}}b}") << QStringLiteral("ab");
    // The fldinst instruction is a starred destination and is skipped; only the fldrslt text
    // shows.
    QTest::newRow("field shows its result, not its instruction")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}")
        << QStringLiteral("link");
    QTest::newRow("unknown control word keeps the text around it")
        << QByteArray("{\\rtf1 a\\nosuchword b\\abcdefghijklmnopqrstuvwxyzabcdefghijkl c}")
        << QStringLiteral("abc");
    // An alignment lasts across \par until \pard resets it to left.
    QTest::newRow("alignment until pard") << QByteArray("{\\rtf1\\qc Title\\par\\pard body\\par\\qr r}")
                                          << QStringLiteral("^c Title|body|^r r");
    // \bin3 takes the next three bytes, "}{}", as raw data after its delimiting space, so those
    // braces do not change the group structure.
    QTest::newRow("binary data skipped") << QByteArray("{\\rtf1 a\\bin3 }{}b}") << QStringLiteral("ab");
    // A length running past the end stops reading and keeps the text read before it.
    QTest::newRow("binary length beyond the file")
        << QByteArray("{\\rtf1 a\\bin999999 xyz}") << QStringLiteral("a");
    QTest::newRow("control characters dropped")
        << QByteArray("{\\rtf1 a\x01\\'00\\'07\x7f b}") << QStringLiteral("a b");
    // Reading ends when the outermost group closes; anything after it is ignored.
    QTest::newRow("unbalanced: text after the outer group ends is ignored")
        << QByteArray("{\\rtf1 a}}b{c}") << QStringLiteral("a");
    // Truncated input keeps what was read so far instead of failing.
    QTest::newRow("truncated inside a group")
        << QByteArray("{\\rtf1 {\\b bold") << QStringLiteral("[b:bold]");
    QTest::newRow("truncated inside an escape") << QByteArray("{\\rtf1 x\\'4") << QStringLiteral("x");
    QTest::newRow("truncated after a backslash") << QByteArray("{\\rtf1 x\\") << QStringLiteral("x");
    QTest::newRow("leading blanks before the header") << QByteArray(" \r\n{\\rtf1 x}") << QStringLiteral("x");
}

void TestRtfReader::renders() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(describe(Rtf::read(rtf)), expected);
}

void TestRtfReader::refusesWhatIsNotRichText_data() {
    QTest::addColumn<QByteArray>("data");
    // Only blank characters may come before the header, so leading text makes the whole input
    // invalid.
    QTest::newRow("plain text") << QByteArray("hello {\\rtf1 x}");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("HTML") << QByteArray("<html><body>x</body></html>");
    // Deep nesting is refused with an error rather than read.
    QTest::newRow("groups nested beyond any real file") << QByteArray("{\\rtf1 ") + QByteArray(100000, '{');
}

void TestRtfReader::refusesWhatIsNotRichText() {
    QFETCH(QByteArray, data);
    QString description;
    QCOMPARE(errorNumberOf([&] { Rtf::read(data); }, &description), ErrorNumber::InvalidFileFormat);
    QCOMPARE(description, QStringLiteral("Invalid file format"));
}

// fillFromRtf replaces the existing "old text", and fs36 half points become 18 points.
void TestRtfReader::fillsATextDocument() {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old text"));
    fillFromRtf(doc, Rtf::read("{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}\\qc{\\b\\fs36 Head}\\par"
                               "\\pard plain {\\i\\ul\\cf1 green}}"));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Head\nplain green"));
    const QTextBlock head = doc.firstBlock();
    QCOMPARE(head.blockFormat().alignment(), Qt::AlignHCenter);
    QTextCursor c(head);
    // The cursor's char format is that of the character before it, so moving past 'H' reads the
    // heading's format.
    c.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(c.charFormat().fontPointSize(), 18.0);
    const QTextBlock body = head.next();
    // \pard resets the second paragraph to left alignment.
    QCOMPARE(body.blockFormat().alignment(), Qt::AlignLeft);
    c = QTextCursor(body);
    // Position 2 sits after "pl", inside the plain text; position 8 sits after "plain gr", inside
    // the green run.
    c.setPosition(body.position() + 2);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Normal));
    QVERIFY(!c.charFormat().fontItalic());
    c.setPosition(body.position() + 8);
    QVERIFY(c.charFormat().fontItalic());
    QVERIFY(c.charFormat().fontUnderline());
    QCOMPARE(c.charFormat().foreground().color(), QColor(0, 128, 0));
}

CORVALA_TEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
