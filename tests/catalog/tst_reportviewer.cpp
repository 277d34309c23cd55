/*
 * Tests the report viewer window reached through ReportViewer, whose holder returns the already
 * loaded frmReport when asked to show text again. cleanup closes the window after each case and
 * waits until the holder reports it unloaded, so every case starts with a fresh window at its
 * default size and caption. File dialogs, printer dialogs and messages are answered through
 * ScriptedDialogs. Files to open and save live in a temporary directory owned by the test object.
 * Printed output is checked by turning the PDF back into text with the external pdftotext tool.
 */
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "catalog/ReportViewer.h"
#include "catalog/frmReport.h"
#include "platform/Twips.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>

namespace {
QByteArray readBytes(const QString& path) {
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a save that never happened fails
    // any comparison with non-empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Selects the first occurrence of `word` in the viewer's text.
void select(frmReport* viewer, const QString& word) {
    QTextCursor cursor = viewer->rtfText->document()->find(word);
    // A failed find leaves the cursor with no selection; QVERIFY then records the failure and
    // returns from this helper before the cursor is set.
    QVERIFY(cursor.hasSelection());
    viewer->rtfText->setTextCursor(cursor);
}

// The text of a PDF file, through poppler's pdftotext.
QString pdfText(const QString& path) {
    QProcess process;
    // The trailing "-" sends the text to standard output; a run that takes longer than 30 seconds
    // gives an empty string, which fails the callers' contains checks.
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

void closeViewer() {
    if (frmReport* viewer = ReportViewer::holder().loaded())
        viewer->close();
    // Closing may complete later, so QTRY_VERIFY polls until the holder reports no window, which
    // keeps the next case from reusing this one.
    QTRY_VERIFY(!ReportViewer::holder().isLoaded());
}
} // namespace

class TestReportViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void loadsAtItsSizeAndKeepsItsCaptionWhenFilledAgain();
    void resizingKeepsTheRightMargin();
    void fontSizeOfTheSelection();
    void opens_data();
    void opens();
    void openErrorsAndCancel_data();
    void openErrorsAndCancel();
    void savesPlainTextWithCrLf();
    void longReportKeepsEveryLine();
    void saveErrorAndCancel();
    void printsTheSelectionOrEverything();
    void exchangesTextWithTheClipboard();

private:
    // Files the tests open and save, apart from the program's own directories.
    QString root() const { return m_dir.path(); }
    QString writeFile(const QString& name, const QByteArray& content) const;

    // QTemporaryDir removes the directory and its contents when the test object is destroyed,
    // after every case has run.
    QTemporaryDir m_dir;
};

// Creates the subdirectories in the name first, so names like "open/notes.txt" work; a failed open
// or a short write stops the whole run through qFatal, so no test goes on to read a partial file.
QString TestReportViewer::writeFile(const QString& name, const QByteArray& content) const {
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestReportViewer::cleanup() {
    closeViewer();
}

// A new viewer opens at 9165 by 4665 twips with the default caption, a font size list from 1 to 20
// showing the placeholder "FontSize", and a fixed toolbar order whose Delete tooltip says it is
// not implemented.
void TestReportViewer::loadsAtItsSizeAndKeepsItsCaptionWhenFilledAgain() {
    ScriptedDialogs dialogs;
    frmReport* viewer = ReportViewer::showText(QStringLiteral("first report"));
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Report Viewer"));
    QCOMPARE(viewer->size(), QSize(Twips::toPixelsX(9165), Twips::toPixelsY(4665)));
    QCOMPARE(viewer->cboFontsize->count(), 20);
    QCOMPARE(viewer->cboFontsize->itemText(0), QStringLiteral("1"));
    QCOMPARE(viewer->cboFontsize->itemText(19), QStringLiteral("20"));
    QCOMPARE(viewer->cboFontsize->currentText(), QStringLiteral("FontSize"));
    QStringList keys;
    for (QAction* action : viewer->Toolbar1->actions())
        keys << (action->objectName().isEmpty() ? QStringLiteral("|") : action->objectName());
    QCOMPARE(keys, QStringList({"Open", "Print", "|", "Cut", "Copy", "Paste", "Delete"}));
    QCOMPARE(viewer->toolbarButton(QStringLiteral("Delete"))->toolTip(),
             QStringLiteral("Not Implemented Yet"));

    const QString file = writeFile(QStringLiteral("open/notes.txt"), "opened text");
    dialogs.answerFile(file);
    viewer->Toolbar1ButtonClick(QStringLiteral("Open"));
    const QString caption = QStringLiteral("Viewing ") + QDir::toNativeSeparators(file);
    QCOMPARE(viewer->windowTitle(), caption);

    // Another part fills the open window: same window, same caption, the new text.
    QCOMPARE(ReportViewer::showText(QStringLiteral("second report")), viewer);
    QCOMPARE(viewer->windowTitle(), caption);
    QCOMPARE(viewer->rtfText->toPlainText(), QStringLiteral("second report"));

    // The resize before closing checks that a window opened afterwards takes neither the size nor
    // the caption of the closed one.
    viewer->resize(300, 200);
    closeViewer();
    frmReport* fresh = ReportViewer::showText(QStringLiteral("third"));
    QCOMPARE(fresh->windowTitle(), QStringLiteral("Report Viewer"));
    QCOMPARE(fresh->size(), QSize(Twips::toPixelsX(9165), Twips::toPixelsY(4665)));
}

// The text box sits at 15 by 480 twips and stays 90 twips short of the right edge and 1260 short
// of the bottom; lines wrap at a fixed width 150 twips narrower still, so a 12000-twip window
// gives an 11910-twip box wrapping at 11760.
void TestReportViewer::resizingKeepsTheRightMargin() {
    frmReport* viewer = ReportViewer::show();
    viewer->resize(Twips::toPixelsX(12000), Twips::toPixelsY(6000));
    const QRect box = viewer->rtfText->geometry();
    QCOMPARE(box, Twips::toPixels(15, 480, Twips::fromPixelsX(viewer->width()) - 90,
                                  Twips::fromPixelsY(viewer->height()) - 1260));
    QCOMPARE(viewer->rtfText->lineWrapMode(), QTextEdit::FixedPixelWidth);
    QCOMPARE(viewer->rtfText->lineWrapColumnOrWidth(),
             Twips::toPixelsX(Twips::fromPixelsX(viewer->width()) - 90 - 150));
}

// Characters 6 to 8 hold "big"; a cursor's format is that of the character before it, so position
// 8 reads the "i" of "big" and position 2 reads the "m" of the first "small".
void TestReportViewer::fontSizeOfTheSelection() {
    frmReport* viewer = ReportViewer::showText(QStringLiteral("small big small"));
    select(viewer, QStringLiteral("big"));
    const int fourteen = viewer->cboFontsize->findText(QStringLiteral("14"));
    // Emits the list's activated signal with the index of "14", as picking it from the list would.
    Q_EMIT viewer->cboFontsize->activated(fourteen);
    QTextCursor cursor(viewer->rtfText->document());
    cursor.setPosition(8);
    QCOMPARE(cursor.charFormat().fontPointSize(), 14.0);
    cursor.setPosition(2);
    QVERIFY(cursor.charFormat().fontPointSize() != 14.0);

    // Typing a size and pressing Enter changes nothing.
    select(viewer, QStringLiteral("small"));
    QLineEdit* typed = viewer->cboFontsize->lineEdit();
    typed->setFocus();
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("7"));
    QTest::keyClick(typed, Qt::Key_Return);
    cursor.setPosition(2);
    QVERIFY(cursor.charFormat().fontPointSize() != 7.0);
}

// Only a .rtf suffix, in any letter case, is parsed as rich text; other files are shown as
// written, with CRLF read as one line end, and bytes that are not valid UTF-8 are still shown, the
// 0xE9 byte as é.
void TestReportViewer::opens_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("boldSecondWord");

    QTest::newRow("rich text formatted")
        << QStringLiteral("a.rtf") << QByteArray("{\\rtf1 one {\\b two}\\par three}")
        << QStringLiteral("one two\nthree") << true;
    QTest::newRow("suffix in capitals") << QStringLiteral("B.RTF") << QByteArray("{\\rtf1 one {\\b two}}")
                                        << QStringLiteral("one two") << true;
    QTest::newRow("HTML shown literally")
        << QStringLiteral("page.htm") << QByteArray("<html><b>two</b></html>\r\n")
        << QStringLiteral("<html><b>two</b></html>\n") << false;
    QTest::newRow("rich text in a .txt file shown literally")
        << QStringLiteral("c.txt") << QByteArray("{\\rtf1 {\\b two}}") << QStringLiteral("{\\rtf1 {\\b two}}")
        << false;
    QTest::newRow("UTF-8 text") << QStringLiteral("u.txt") << QByteArray("gr\xc3\xbc\xc3\x9f two")
                                << QStringLiteral("gr\u00fc\u00df two") << false;
    QTest::newRow("8-bit text") << QStringLiteral("l.txt") << QByteArray("caf\xe9 two")
                                << QStringLiteral("caf\u00e9 two") << false;
}

// Opening asks for one file, then the caption names its native path, and "two" is bold only when
// the file was parsed as rich text.
void TestReportViewer::opens() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    QFETCH(bool, boldSecondWord);
    ScriptedDialogs dialogs;
    frmReport* viewer = ReportViewer::showText(QStringLiteral("before"));
    const QString file = writeFile(QStringLiteral("open/") + name, content);
    dialogs.answerFile(file);
    viewer->Toolbar1ButtonClick(QStringLiteral("Open"));
    QCOMPARE(dialogs.prompts().size(), 1);
    QCOMPARE(dialogs.last().kind, Prompt::Kind::OpenFile);
    QCOMPARE(viewer->rtfText->toPlainText(), shown);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Viewing ") + QDir::toNativeSeparators(file));
    QTextCursor cursor = viewer->rtfText->document()->find(QStringLiteral("two"));
    QCOMPARE(cursor.charFormat().fontWeight() == QFont::Bold, boldSecondWord);
}

// An empty answer cancels the file dialog; every other row names one failing file, answered with a
// single scripted Ok.
void TestReportViewer::openErrorsAndCancel_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancel is silent") << QString() << QString();
    QTest::newRow("missing file") << QStringLiteral("nothing-here.txt")
                                  << QStringLiteral(
                                         "Error 53File not found in frmReports while performing openfile.");
    QTest::newRow(".rtf that is not rich text")
        << QStringLiteral("fake.rtf")
        << QStringLiteral("Error 321Invalid file format in frmReports while performing openfile.");
    QTest::newRow("a directory")
        << QStringLiteral("somedir")
        << QStringLiteral("Error 75Path/File access error in frmReports while performing openfile.");
    // Refused from its size before it is read: formatting it would hold the window for a minute.
    QTest::newRow("rich text above the size limit")
        << QStringLiteral("big.rtf")
        << QStringLiteral("The file is too large to show: 1025 KB, and the viewer shows rich text files of "
                          "up to 1024 KB.");
}

void TestReportViewer::openErrorsAndCancel() {
    QFETCH(QString, answer);
    QFETCH(QString, message);
    writeFile(QStringLiteral("fake.rtf"), "just words");
    QDir(root()).mkpath(QStringLiteral("somedir"));
    // Rich text lines are repeated until just under MaxRichTextBytes, then padded with blanks to
    // exactly the limit before the closing brace, so the file is MaxRichTextBytes + 1 bytes, one
    // over the limit.
    QByteArray big("{\\rtf1 ");
    while (big.size() < frmReport::MaxRichTextBytes - 20)
        big += "a {\\b bold} line\\par\n";
    big += QByteArray(frmReport::MaxRichTextBytes - big.size(), ' ') + '}';
    writeFile(QStringLiteral("big.rtf"), big);
    ScriptedDialogs dialogs;
    frmReport* viewer = ReportViewer::showText(QStringLiteral("kept"));
    dialogs.answerFile(answer.isEmpty() ? QString() : root() + QLatin1Char('/') + answer);
    if (!message.isEmpty())
        dialogs.answer(MsgAnswer::Ok);
    viewer->openFile();
    // Every failure, like a cancel, keeps the earlier text and the default caption, so a failed
    // open changes nothing in the window.
    QCOMPARE(dialogs.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(viewer->rtfText->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Report Viewer"));
}

// Saving writes plain UTF-8 text with every line ended by CRLF, the last one included, whatever
// font size was set; the second save replaces the older, longer file entirely, as the exact byte
// comparison shows.
void TestReportViewer::savesPlainTextWithCrLf() {
    ScriptedDialogs dialogs;
    frmReport* viewer = ReportViewer::showText(QStringLiteral("Found on h\u00f4st:\r\n\r\n/a.jpg\r\nlast"));
    select(viewer, QStringLiteral("a.jpg"));
    Q_EMIT viewer->cboFontsize->activated(17);                 // formatting is not saved
    const QString target = root() + QStringLiteral("/report"); // typed without extension
    const QString existing = writeFile(QStringLiteral("old.txt"), "an older, longer report\r\n");
    dialogs.answerFile(target);
    dialogs.answerFile(existing);
    viewer->mnusave->trigger();
    viewer->mnusave->trigger();
    const QByteArray expected = QStringLiteral("Found on h\u00f4st:\r\n\r\n/a.jpg\r\nlast\r\n").toUtf8();
    QCOMPARE(readBytes(target), expected);
    QCOMPARE(readBytes(existing), expected);
    QCOMPARE(dialogs.prompts().size(), 2);
    QCOMPARE(dialogs.last().kind, Prompt::Kind::SaveFile);
    // The save dialog asks before overwriting, adds no suffix of its own and offers only the txt
    // filter, so a name typed without an extension is saved as typed.
    QVERIFY(dialogs.last().save.confirmOverwrite);
    QVERIFY(dialogs.last().save.defaultSuffix.isEmpty());
    QCOMPARE(dialogs.last().save.filters, QStringList{QStringLiteral("*.txt (*.txt)")});
}

void TestReportViewer::longReportKeepsEveryLine() {
    // More lines than one paragraph of the document holds, ended in every way a text may end them.
    QString text;
    // Line i ends with ends[i % 4], so every fourth line adds an empty one: 40 lines, 10 empty
    // lines and "last" make 51.
    const char* const ends[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("line %1").arg(i) + QLatin1String(ends[i % 4]);
    text += QStringLiteral("last");
    // CRLF is folded before lone CR, so each CRLF becomes one line end rather than two.
    const QString lines =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    ScriptedDialogs dialogs;
    frmReport* viewer = ReportViewer::showText(text);
    QCOMPARE(viewer->rtfText->toPlainText(), lines);
    // Its 51 lines lie in paragraphs of up to 16, the document's cost being per paragraph.
    QCOMPARE(viewer->rtfText->document()->blockCount(), 4);
    const QString target = root() + QStringLiteral("/long.txt");
    dialogs.answerFile(target);
    viewer->mnusave->trigger();
    // Saving writes every line end back as CRLF and adds one after "last", so the file ends with a
    // line end.
    QCOMPARE(readBytes(target), QString(lines).replace(u'\n', QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

// A cancelled save dialog shows nothing; a path through missing directories gives one access error
// message, closed by the scripted Ok.
void TestReportViewer::saveErrorAndCancel() {
    ScriptedDialogs dialogs;
    frmReport* viewer = ReportViewer::showText(QStringLiteral("text"));
    dialogs.answerFile(QString());
    viewer->mnusaveClick();
    QVERIFY(dialogs.messageTexts().isEmpty());

    dialogs.answerFile(root() + QStringLiteral("/no/such/dir/r.txt"));
    dialogs.answer(MsgAnswer::Ok);
    viewer->mnusaveClick();
    QCOMPARE(dialogs.messageTexts(),
             QStringList{QStringLiteral("Path/File access error in mnuSave_Click, frmReportViewer")});
}

void TestReportViewer::printsTheSelectionOrEverything() {
    // Skipped where pdftotext is missing, because the printed PDF can only be checked through it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    ScriptedDialogs dialogs;
    frmReport* viewer = ReportViewer::showText(QStringLiteral("alpha beta gamma\r\ndelta"));
    const QString selectionPdf = root() + QStringLiteral("/selection.pdf");
    const QString allPdf = root() + QStringLiteral("/all.pdf");
    const QString cancelledPdf = root() + QStringLiteral("/cancelled.pdf");

    select(viewer, QStringLiteral("beta"));
    dialogs.answerPrinterToPdf(selectionPdf);
    viewer->Toolbar1ButtonClick(QStringLiteral("Print"));
    // With a selection, the print dialog offers printing just the selection, and the PDF holds
    // "beta" without the words around it.
    QVERIFY(dialogs.last().selectionOffered);
    const QString printed = pdfText(selectionPdf);
    QVERIFY2(printed.contains(QStringLiteral("beta")), qPrintable(printed));
    QVERIFY2(!printed.contains(QStringLiteral("alpha")) && !printed.contains(QStringLiteral("delta")),
             qPrintable(printed));

    QTextCursor none = viewer->rtfText->textCursor();
    none.clearSelection();
    viewer->rtfText->setTextCursor(none);
    dialogs.answerPrinterToPdf(allPdf);
    viewer->printText();
    QVERIFY(!dialogs.last().selectionOffered);
    const QString all = pdfText(allPdf);
    QVERIFY2(all.contains(QStringLiteral("alpha beta gamma")) && all.contains(QStringLiteral("delta")),
             qPrintable(all));

    // A refused printer dialog prints nothing and shows no message.
    dialogs.answerPrinter(false);
    viewer->printText();
    QVERIFY(!QFile::exists(cancelledPdf));
    QVERIFY(dialogs.messageTexts().isEmpty());
}

// Copy and Cut put the selection on the system clipboard, and Paste replaces the selection with
// it; Delete, whose tooltip says it is not implemented, leaves the text as it was.
void TestReportViewer::exchangesTextWithTheClipboard() {
    frmReport* viewer = ReportViewer::showText(QStringLiteral("alpha beta gamma"));
    select(viewer, QStringLiteral("beta"));
    viewer->Toolbar1ButtonClick(QStringLiteral("Copy"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("beta"));
    select(viewer, QStringLiteral("alpha"));
    viewer->Toolbar1ButtonClick(QStringLiteral("Cut"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha"));
    QCOMPARE(viewer->rtfText->toPlainText(), QStringLiteral(" beta gamma"));
    select(viewer, QStringLiteral("gamma"));
    viewer->Toolbar1ButtonClick(QStringLiteral("Paste"));
    QCOMPARE(viewer->rtfText->toPlainText(), QStringLiteral(" beta alpha"));
    viewer->Toolbar1ButtonClick(QStringLiteral("Delete"));
    QCOMPARE(viewer->rtfText->toPlainText(), QStringLiteral(" beta alpha"));
}

CORVALA_TEST_MAIN(TestReportViewer)
#include "tst_reportviewer.moc"
