/*
 * Tests the photo-check window against a photolog catalogue that is rebuilt in the data directory
 * for each case. One helper writes the rows. Another runs a search through the chosen kind's radio
 * button and the Search button. A third reads the matched names back out of the left pane's text.
 * Each window is made after a ScriptedDialogs object, so every message or question it raises is
 * recorded and answered from a script instead of being shown. init removes the stored settings and
 * unloads the report viewer, so each case starts with default placement, no default kind and no
 * report left by an earlier case.
 */
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "catalog/PhotologTable.h"
#include "catalog/ReportViewer.h"
#include "catalog/frmPhotoCheck.h"
#include "catalog/frmReport.h"
#include "database/Database.h"
#include "platform/Directories.h"
#include "platform/FormHolder.h"
#include "platform/ScreenSize.h"
#include "platform/Settings.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

namespace {
using Row = QStringList; // serverip, fpath, filnm

// Removes any earlier catalogue file first, so Database::create starts empty and each case sees
// exactly its own rows; an empty list leaves the table created but with no rows.
void makeCatalogue(const QList<Row>& rows) {
    const QString path = Directories::dataFile(PhotologTable::File);
    QFile::remove(path);
    Database db = Database::create(path);
    db.execute(PhotologTable::Create);
    // All inserts share one transaction that is committed after the loop, so even the 66-row
    // catalogues are written in a single commit.
    DatabaseTransaction transaction(db);
    for (const Row& row : rows)
        db.execute(QStringLiteral("INSERT INTO [photolog] ([serverip],[fpath],[filnm]) VALUES (?,?,?)"),
                   {row[0], row[1], row[2]});
    transaction.commit();
}

// Builds count rows on one server and directory, named p1.jpg up to pN.jpg without zero padding;
// numbered(66) gives p1.jpg..p66.jpg, and every name starts with "p".
QList<Row> numbered(int count) {
    QList<Row> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("ftp.one"), QStringLiteral("/"), QStringLiteral("p%1.jpg").arg(i)});
    return rows;
}

// The file names the left pane lists, in order.
QStringList listed(const frmPhotoCheck& w) {
    QStringList names;
    // An entry line is a blank, at least two digits, a parenthesis and a blank before the name, as
    // in " 01) chief.jpg"; dash rules, blank lines and the end marker do not match and are
    // skipped.
    static const QRegularExpression entry(QStringLiteral("^ \\d{2,}\\) (.*)$"));
    for (const QString& line : w.rtfs->toPlainText().split(u'\n')) {
        const auto match = entry.match(line);
        if (match.hasMatch())
            names.append(match.captured(1));
    }
    return names;
}

// Checks the kind first, then fills in the text, then clicks Search, so the search sees the same
// state a user would leave before clicking.
void search(frmPhotoCheck& w, QRadioButton* mode, const QString& text) {
    mode->setChecked(true);
    w.txtFName->setText(text);
    QTest::mouseClick(w.cmdSearch, Qt::LeftButton);
}

// Returns an empty string when no report window is loaded, so callers can read it without checking
// first.
QString reportText() {
    return ReportViewer::holder().isLoaded() ? ReportViewer::holder().loaded()->rtfText->toPlainText()
                                             : QString();
}
} // namespace

class TestPhotoCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        QFile::remove(Settings::filePath());
        ReportViewer::holder().unload();
    }

    // With no catalogue file, opening the window only shows a message and leaves the form
    // unloaded; the last check shows that opening it did not create an empty catalogue on the way.
    void withoutCatalogueOnlyAMessage() {
        QFile::remove(Directories::dataFile(PhotologTable::File));
        ScriptedDialogs dialogs;
        dialogs.answer(MsgAnswer::Ok);
        FormHolder<frmPhotoCheck> holder([] { return new frmPhotoCheck; });
        showPhotoCheck(holder);
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{QStringLiteral(
                     "Before you can search your database for certain photos you must first create the "
                     "database. Choose Tools>>Catalog All Photos to create this database then come back "
                     "here to search.")});
        QCOMPARE(dialogs.last().icon, MsgIcon::None);
        QVERIFY(!holder.isLoaded());
        QVERIFY(!QFile::exists(Directories::dataFile(PhotologTable::File)));
    }

    void kinds_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        const QStringList chief{QStringLiteral("chief.jpg")};
        // Exact needs the whole name with its extension, so "chief" alone finds nothing, while
        // letter case is ignored.
        QTest::newRow("exact without extension") << "optExact"
                                                 << "chief" << QStringList();
        QTest::newRow("exact ignores case") << "optExact"
                                            << "CHIEF.JPG" << chief;
        QTest::newRow("contains") << "optContains"
                                  << "ie" << chief;
        QTest::newRow("starts with") << "optStartsWith"
                                     << "chi" << chief;
        QTest::newRow("starts with, blanks trimmed") << "optStartsWith"
                                                     << "  chi " << chief;
        // The rows in kinds are picked so that wildcards would over-match: "100%" as a pattern
        // would also match 100x1off.jpg and 10000ff.jpg, and "_o" would match 100x1off.jpg, so
        // expecting only 100%_off.jpg proves both characters are taken literally.
        QTest::newRow("percent literal") << "optStartsWith"
                                         << "100%" << QStringList{"100%_off.jpg"};
        QTest::newRow("underscore literal") << "optContains"
                                            << "_o" << QStringList{"100%_off.jpg"};
        QTest::newRow("apostrophe") << "optContains"
                                    << "o'h" << QStringList{"o'hara.gif"};
        QTest::newRow("apostrophe exact") << "optExact"
                                          << "o'hara.gif" << QStringList{"o'hara.gif"};
        // A star still works as a wildcard: "c*f." matches chief.jpg from its start.
        QTest::newRow("star keeps its meaning") << "optStartsWith"
                                                << "c*f." << chief;
    }
    void kinds() {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        makeCatalogue({{"ftp.one", "/", "chief.jpg"},
                       {"ftp.one", "/", "100%_off.jpg"},
                       {"ftp.one", "a/", "100x1off.jpg"},
                       {"ftp.one", "a/", "10000ff.jpg"},
                       {"ftp.one", "b/", "o'hara.gif"}});
        ScriptedDialogs dialogs;
        frmPhotoCheck w;
        search(w, w.findChild<QRadioButton*>(mode), text);
        QCOMPARE(listed(w), found);
        // One match or none here raises no prompt of any kind.
        QVERIFY(dialogs.prompts().isEmpty());
    }

    // Each match gives two lines in the left pane, a numbered name and a 15-dash rule, and two in
    // the right pane, its location and a 50-dash rule, so both panes stay in step line by line; a
    // blank line and the end marker close each pane.
    void paneFormats() {
        makeCatalogue({{"ftp.one", "/", "chief.jpg"}, {"ftp.two", "images/old/", "chief2.gif"}});
        ScriptedDialogs dialogs;
        frmPhotoCheck w;
        w.show();
        search(w, w.optContains, QStringLiteral("chief"));
        const QString dashes15(15, u'-');
        const QString dashes50(50, u'-');
        QCOMPARE(w.rtfs->toPlainText(), QStringLiteral(" 01) chief.jpg\n ") + dashes15 +
                                            QStringLiteral("\n 02) chief2.gif\n ") + dashes15 +
                                            QStringLiteral("\n\n**End of Files**"));
        QCOMPARE(w.rtf2->toPlainText(),
                 QStringLiteral(" found on ftp.one in directory /\n ") + dashes50 +
                     QStringLiteral("\n found on ftp.two in directory images/old/\n ") + dashes50 +
                     QStringLiteral("\n\n**End of Files**"));
        // The line count is two per match plus two for the blank line and end marker, 2 * 2 + 2 =
        // 6, and the pane is that many 240-twip lines high.
        QCOMPARE(w.lineCount(), 6);
        QCOMPARE(w.rtfs->height(), Twips::toPixelsY(6 * 240));
        QVERIFY(w.rtfs->isVisible() && w.rtf2->isVisible());
        QCOMPARE(w.scrbr->maximum(), 0); // shorter than its container: never negative
        // After a search the typed text is left selected, so the next query replaces it.
        QCOMPARE(w.txtFName->selectedText(), QStringLiteral("chief"));
    }

    // The directory a photo was found in is the answer: the window grows until each location shows
    // whole, never beyond the screen.
    void locationsShowWhole_data() {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<int>("screenWidth");
        QTest::newRow("room on the screen")
            << "/auctions/2026/spring-sale/lot-0042/close-ups/second-camera" << 1920;
        QTest::newRow("wider than the screen") << QStringLiteral("/a-deep-directory-name").repeated(6) << 640;
    }
    // Compares the widest location line with the room inside the right pane: if the window stopped
    // short of the screen width, the line must fit; if it reached the screen width, the line may
    // stay wider.
    void locationsShowWhole() {
        QFETCH(QString, directory);
        QFETCH(int, screenWidth);
        makeCatalogue({{"photos.example-auction-house.com", directory, "chief.jpg"}});
        ScreenSize::setOverride(QSize(screenWidth, 1000));
        ScriptedDialogs dialogs;
        frmPhotoCheck w;
        w.show();
        const int before = w.width();
        search(w, w.optContains, QStringLiteral("chief"));
        // The override is cleared right after the search, which is the only step that needs the
        // narrow screen, so later checks and cases see the real screen size.
        ScreenSize::setOverride(QSize());
        const QFontMetrics metrics(w.rtf2->document()->defaultFont());
        const int longest = metrics.horizontalAdvance(
            QStringLiteral(" found on photos.example-auction-house.com in directory ") + directory);
        // The room is the viewport width less the document margin on both sides.
        const int room = w.rtf2->viewport()->width() - 2 * int(w.rtf2->document()->documentMargin());
        QVERIFY(w.width() > before);
        // The grown window must keep its left edge on screen and its right edge within the screen
        // width.
        QVERIFY(w.x() >= 0 && w.x() + w.width() <= screenWidth);
        if (w.width() < screenWidth)
            QVERIFY2(longest <= room, qPrintable(QStringLiteral("%1 > %2").arg(longest).arg(room)));
        else
            QVERIFY(longest > room);
        QVERIFY(w.scrbr->geometry().right() < w.width()); // the layout followed the new width
    }

    // With no match the left pane shows only the notice and the right pane is empty, yet the line
    // count is set to 10, so the pane keeps a 10-line height of 2400 twips instead of shrinking to
    // one line.
    void noMatch() {
        makeCatalogue({{"ftp.one", "/", "chief.jpg"}});
        ScriptedDialogs dialogs;
        frmPhotoCheck w;
        w.show();
        search(w, w.optExact, QStringLiteral("nothing.jpg"));
        QCOMPARE(w.rtfs->toPlainText(), QStringLiteral("No records found"));
        QCOMPARE(w.rtf2->toPlainText(), QString());
        QCOMPARE(w.lineCount(), 10);
        QCOMPARE(w.rtfs->height(), Twips::toPixelsY(10 * 240));
        QVERIFY(w.scrbr->maximum() >= 0);
    }

    // Up to 65 matches fit the panes with no question; 66 matches bring a question, where No shows
    // the first 65 in the panes and Yes sends all 66 to the report window and hides the panes.
    void manyMatches_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<int>("inPanes");
        QTest::addColumn<int>("inReport");
        QTest::newRow("65: no question") << 65 << -1 << 65 << 0;
        QTest::newRow("66, No: the first 65") << 66 << int(MsgAnswer::No) << 65 << 0;
        QTest::newRow("66, Yes: all in the report") << 66 << int(MsgAnswer::Yes) << 0 << 66;
    }
    void manyMatches() {
        QFETCH(int, rows);
        QFETCH(int, answer);
        QFETCH(int, inPanes);
        QFETCH(int, inReport);
        makeCatalogue(numbered(rows));
        ScriptedDialogs dialogs;
        if (answer >= 0)
            dialogs.answer(MsgAnswer(answer));
        frmPhotoCheck w;
        w.show();
        search(w, w.optStartsWith, QStringLiteral("p"));
        // Together these show the question came exactly when scripted: no unscripted prompt came
        // up, and no scripted answer was left over.
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected()));
        QCOMPARE(dialogs.pendingAnswers(), 0);
        if (answer >= 0) {
            QCOMPARE(dialogs.last().title, QStringLiteral("Too many matches ..."));
            QCOMPARE(
                dialogs.last().text,
                QStringLiteral("Your query has more than 65 matching files, only g5 can be shown in the box "
                               "below. Would you like to see all matches in another window? If you choose "
                               "no, you will be shown only the first 65 matches."));
            QCOMPARE(dialogs.last().buttons, MsgButtons::YesNo);
            QCOMPARE(dialogs.last().icon, MsgIcon::Question);
        }
        QCOMPARE(w.rtfs->isVisible(), inReport == 0);
        if (inPanes) {
            QCOMPARE(listed(w).size(), inPanes);
            QCOMPARE(listed(w).last(), QStringLiteral("p%1.jpg").arg(inPanes));
            QVERIFY(w.rtfs->toPlainText().endsWith(QStringLiteral("**End of Files**")));
            // For 65 matches the count is 2 * 65 + 2 = 132: a name line and a rule for each match,
            // plus the blank line and the end marker.
            QCOMPARE(w.lineCount(), 2 * inPanes + 2);
            // The scroll range is how far the right pane is taller than its container pic2, the
            // same difference that paneFormats shows held at zero.
            QCOMPARE(w.scrbr->maximum(), w.rtf2->height() - w.pic2->height());
        }
        QCOMPARE(ReportViewer::holder().isLoaded(), inReport > 0);
        if (inReport) {
            const QStringList lines = reportText().split(u'\n');
            QCOMPARE(lines.first(), QStringLiteral(" 01) p1.jpg found on ftp.one in directory /"));
            QCOMPARE(lines.at(1), QString(65, u'-'));
            QCOMPARE(lines.at(2 * 65), QStringLiteral(" 66) p66.jpg found on ftp.one in directory /"));
            QCOMPARE(lines.size(), 2 * 66 + 1); // the last line end leaves an empty line
            QCOMPARE(listed(w).size(), 65);     // the hidden panes stop at what they could show

            // A second search starts afresh: it asks again, and the report holds its own matches only.
            dialogs.answer(MsgAnswer::Yes);
            search(w, w.optStartsWith, QStringLiteral("p6"));
            QCOMPARE(dialogs.pendingAnswers(), 1); // p6, p60..p66: eight, no question
            // "." in Contains mode matches all 66 names, so the question comes again and uses up
            // the pending Yes; the report then counts 66 locations, not 66 added to the earlier
            // ones.
            search(w, w.optContains, QStringLiteral("."));
            QCOMPARE(dialogs.pendingAnswers(), 0);
            QCOMPARE(reportText().count(QStringLiteral(" found on ")), 66);
        }
    }

    // The default box is ticked only while the checked kind is the stored default: picking another
    // kind clears it, and ticking it stores the checked button's object name. Unticking stores
    // NONE, and a new window then checks no kind.
    void defaultKindStoredAndPreselected() {
        makeCatalogue({{"ftp.one", "/", "chief.jpg"}});
        ScriptedDialogs dialogs;
        {
            frmPhotoCheck w; // nothing stored: "Exactly these letters"
            QVERIFY(w.optExact->isChecked());
            QVERIFY(w.chkDefPeram->isChecked());
            QTest::mouseClick(w.optContains, Qt::LeftButton);
            QVERIFY(!w.chkDefPeram->isChecked()); // not the stored default
            QTest::mouseClick(w.chkDefPeram, Qt::LeftButton);
            // The stored value is the button's object name, the same string the next window uses
            // to preselect that button.
            QCOMPARE(Settings::Keys::frmPCDefSearch.read(), QStringLiteral("optContains"));
            QTest::mouseClick(w.optExact, Qt::LeftButton);
            QVERIFY(!w.chkDefPeram->isChecked());
            QTest::mouseClick(w.optContains, Qt::LeftButton);
            QVERIFY(w.chkDefPeram->isChecked());
        }
        {
            frmPhotoCheck w;
            QVERIFY(w.optContains->isChecked());
            QTest::mouseClick(w.chkDefPeram, Qt::LeftButton); // untick: no default
            QCOMPARE(Settings::Keys::frmPCDefSearch.read(), QStringLiteral("NONE"));
        }
        frmPhotoCheck w;
        QVERIFY(!w.optStartsWith->isChecked() && !w.optContains->isChecked() && !w.optExact->isChecked());
        QVERIFY(w.chkDefPeram->isChecked());
        // No kind selected: the search does nothing, no message, no stale results.
        w.txtFName->setText(QStringLiteral("chief.jpg"));
        QTest::mouseClick(w.cmdSearch, Qt::LeftButton);
        QVERIFY(dialogs.prompts().isEmpty());
        QCOMPARE(w.rtfs->toPlainText(), QString());
        // A line count of 0 shows that no search output was laid out.
        QCOMPARE(w.lineCount(), 0);
    }

    // The help panel pic3 starts hidden when the window is shown, opens when Label4 is clicked,
    // and closes again when its text Label3 is clicked.
    void helpPanel() {
        makeCatalogue({});
        ScriptedDialogs dialogs;
        frmPhotoCheck w;
        w.show();
        QVERIFY(!w.pic3->isVisible());
        QTest::mouseClick(w.Label4, Qt::LeftButton);
        QVERIFY(w.pic3->isVisible());
        QVERIFY(w.Label3->text().startsWith(
            QStringLiteral("Enter the search text into the box to << the left.")));
        QTest::mouseClick(w.Label3, Qt::LeftButton);
        QVERIFY(!w.pic3->isVisible());
    }

    // Closing a normal window stores its width and height in rounded twips, and the next window
    // opens at that width; closing a minimised window stores nothing, so its 7000-twip resize does
    // not replace the stored 6000.
    void placementSavedUnlessMinimised() {
        makeCatalogue({});
        ScriptedDialogs dialogs;
        using namespace Settings::Keys;
        {
            auto* w = new frmPhotoCheck;
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
            w->resize(Twips::toPixelsX(6000), Twips::toPixelsY(5000));
            w->close();
        }
        // The expected value takes 6000 twips to pixels and back before rounding, because a whole
        // number of pixels may not convert back to exactly 6000.
        QCOMPARE(frmPCWid.read().toDouble(), std::round(Twips::fromPixelsX(Twips::toPixelsX(6000))));
        QCOMPARE(frmPCHei.read().toDouble(), std::round(Twips::fromPixelsY(Twips::toPixelsY(5000))));
        {
            auto* w = new frmPhotoCheck;
            w->setAttribute(Qt::WA_DeleteOnClose);
            QCOMPARE(w->width(), Twips::toPixelsX(6000));
            w->showMinimized();
            w->resize(Twips::toPixelsX(7000), Twips::toPixelsY(5000));
            w->close();
        }
        QCOMPARE(frmPCWid.read().toDouble(), std::round(Twips::fromPixelsX(Twips::toPixelsX(6000))));
        {
            frmPhotoCheck w; // a stored width below the least is raised
            frmPCWid.write(QStringLiteral("1000"));
        }
        frmPCWid.write(QStringLiteral("1000"));
        frmPhotoCheck narrow;
        // A stored width of 1000 twips is below the least width, so the window opens 4775 twips
        // wide.
        QCOMPARE(narrow.width(), Twips::toPixelsX(4775));
    }
};

CORVALA_TEST_MAIN(TestPhotoCheck)
#include "tst_photocheck.moc"
