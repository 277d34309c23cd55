// The catalogue run from the main window against real servers: what lands in photocat.mdb, the
// report, the questions before a run, and what a user may press while it runs.
#include "FtpServer.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "SshServer.h"
#include "WhenReady.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CatalogDatabase.h"
#include "catalog/ReportViewer.h"
#include "catalog/frmBusy.h"
#include "catalog/frmReport.h"
#include "database/Database.h"
#include "platform/Directories.h"
#include "platform/Operation.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "remote/Inet.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <unistd.h>

namespace {

const QString CatalogFile = QStringLiteral("photocat.mdb");

template <typename Server> void connectTo(frmMain& w, const Server& server) {
    QString host = server.address(), login = server.user(), pass = server.password(), dir, no = "no";
    w.DoHeaderGrab(host, login, pass, dir, no);
    QCOMPARE(w.lblStat->text(), QStringLiteral("Connected"));
}

// Photos in the start directory and two levels down, names with an apostrophe and blanks, what is
// no photo, a directory left out, and a link leading back to the start.
template <typename Server> void writeTree(const Server& server) {
    for (const char* file : {"photo.JPG", "it's a pic.gif", "notes.txt", "photo.jpeg", "images/photo.JPG",
                             "images/old/b.gif", "images/old/with space.jpg", "_private/secret.jpg"})
        server.writeFile(QLatin1String(file), "x");
    QVERIFY(::symlink("..", QFile::encodeName(server.path(QStringLiteral("images/loop"))).constData()) == 0);
}

const QStringList TreePhotos{"/it's a pic.gif", "/photo.JPG", "images/old/b.gif", "images/old/with space.jpg",
                             "images/photo.JPG"};

// Every row of photolog as "serverip|fpath|filnm", read with SQLite itself.
QStringList catalogRows() {
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(Directories::dataFile(CatalogFile));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT serverip, fpath, filnm FROM photolog"), db);
            while (query.next())
                rows << query.value(0).toString() + '|' + query.value(1).toString() + '|' +
                            query.value(2).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    rows.sort();
    return rows;
}

QString reportText() {
    frmReport* viewer = ReportViewer::holder().loaded();
    return viewer ? viewer->rtfText->toPlainText() : QString();
}

// The report's text in its sections, the entries of each sorted: servers list in their own order.
QStringList reportSections(const QString& host) {
    QStringList sections = reportText().split(QLatin1Char('\n'));
    const qsizetype added = sections.indexOf(QStringLiteral("The following photo files were were added: "));
    if (sections.value(0) != QStringLiteral("The following photo files were found on ") + host + ": " ||
        added < 0 || sections.last() != QStringLiteral("**End of Report**"))
        return {QStringLiteral("unexpected report: ") + reportText()};
    QStringList found = sections.mid(2, added - 2), addedEntries = sections.mid(added + 2);
    found.removeAll(QString());
    addedEntries.removeAll(QString());
    addedEntries.removeLast();
    found.sort();
    addedEntries.sort();
    return {found.join(','), addedEntries.join(',')};
}

frmBusy* busyWindow(const frmMain& w) {
    return w.findChild<frmBusy*>();
}

// The status a progress window shows as it first appears (its parent hears of it being polished).
class FirstBusyStatus : public QObject {
public:
    explicit FirstBusyStatus(QWidget* owner) { owner->installEventFilter(this); }
    QString text;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished && text.isEmpty()) {
            if (auto* busy = qobject_cast<frmBusy*>(static_cast<QChildEvent*>(event)->child()))
                text = busy->lblCatStatus->text();
        }
        return false;
    }
};

} // namespace

class CatalogRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gTempDir = TempDirectory::settle(); }

    void init() {
        catalogHandle().close();
        QFile::remove(Directories::dataFile(CatalogFile));
        QFile::remove(Settings::filePath());
        Settings::Keys::TempDir.write(gTempDir);
        Settings::Keys::AhowReportDef.write(QStringLiteral("Yes"));
        ReportViewer::holder().unload();
    }

    // Rows written once per photo and server, the report, a second run that adds nothing, the
    // link cycle walked once, and a second server whose rows differ only in serverip.
    void catalogsTwoServers() {
        ScriptedDialogs dialogs;
        FTP_SERVER_START(first, FtpServer::Kind::Pyftpdlib);
        const FtpServer::Kind otherKind = FtpServer::unavailableReason(FtpServer::Kind::Vsftpd).isEmpty()
                                              ? FtpServer::Kind::Vsftpd
                                              : FtpServer::Kind::Pyftpdlib;
        FTP_SERVER_START(second, otherKind);
        writeTree(*first);
        writeTree(*second);
        frmMain w;
        w.show();

        connectTo(w, *first);
        w.mnuCatalogPhotos->trigger();
        QCOMPARE(reportSections(first->address()), (QStringList{TreePhotos.join(','), TreePhotos.join(',')}));
        QStringList firstRows;
        for (const QString& photo : TreePhotos) {
            const qsizetype slash = photo.lastIndexOf('/');
            firstRows << first->address() + '|' + photo.left(slash + 1) + '|' + photo.mid(slash + 1);
        }
        firstRows.sort();
        QCOMPARE(catalogRows(), firstRows);
        QCOMPARE(w.Inet1().RequestTimeout(), 10);
        QTRY_VERIFY(!busyWindow(w));

        w.mnuCatalogPhotos->trigger();
        QCOMPARE(reportSections(first->address()),
                 (QStringList{TreePhotos.join(','), "All files already cataloged."}));
        QVERIFY(
            reportText().contains(QStringLiteral("\n\nAll files already cataloged.\n\n**End of Report**")));
        QCOMPARE(catalogRows(), firstRows);

        connectTo(w, *second);
        w.mnuCatalogPhotos->trigger();
        QCOMPARE(reportSections(second->address()),
                 (QStringList{TreePhotos.join(','), TreePhotos.join(',')}));
        QStringList secondRows = catalogRows().filter(QRegularExpression("^" + second->address() + "\\|"));
        QCOMPARE(catalogRows().size(), 2 * firstRows.size());
        secondRows.replaceInStrings(second->address() + '|', first->address() + '|');
        QCOMPARE(secondRows, firstRows);
        QVERIFY2(dialogs.prompts().isEmpty(), qPrintable(dialogs.messageTexts().join('\n')));
    }

    // A server that answers MLST of a link with the link's own facts (as pure-ftpd does) and names
    // the listed directory in its listing's cdir line: the link cycle is still walked once, on every run.
    void linkCycleWhereMlstNamesTheLinkItself() {
        ScriptedDialogs dialogs;
        FtpServer::Options options;
        options.hostileCase = QStringLiteral("link-facts");
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        writeTree(*server);
        frmMain w;
        w.show();
        connectTo(w, *server);
        w.mnuCatalogPhotos->trigger();
        QCOMPARE(reportSections(server->address()),
                 (QStringList{TreePhotos.join(','), TreePhotos.join(',')}));
        QTRY_VERIFY(!busyWindow(w));
        w.mnuCatalogPhotos->trigger();
        QCOMPARE(reportSections(server->address()),
                 (QStringList{TreePhotos.join(','), "All files already cataloged."}));
        QCOMPARE(catalogRows().size(), TreePhotos.size());
        QVERIFY2(dialogs.prompts().isEmpty(), qPrintable(dialogs.messageTexts().join('\n')));
    }

    // A directory the server refuses to list is named in the report, and no box pops up for it:
    // the run goes on with the rest.
    void unlistableDirectoryIsNamedInTheReportOnly() {
        ScriptedDialogs dialogs;
        FtpServer::Options options;
        options.hostileCase = QStringLiteral("locked");
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib, options);
        writeTree(*server);
        server->writeFile(QStringLiteral("images/locked/inside.jpg"), "x");
        frmMain w;
        w.show();
        connectTo(w, *server);
        w.mnuCatalogPhotos->trigger();
        QVERIFY2(dialogs.prompts().isEmpty(), qPrintable(dialogs.messageTexts().join('\n')));
        QVERIFY2(reportText().contains(QStringLiteral("The following directories could not be listed: \n\n"
                                                      "images/locked/ (Error #35756 550 ")),
                 qPrintable(reportText()));
        QCOMPARE(catalogRows().size(), TreePhotos.size());
        QTRY_VERIFY(!busyWindow(w));
    }

    // Over SFTP, after the host key was trusted: the same rows, the link cycle walked once.
    void catalogsOverSftp() {
        ScriptedDialogs dialogs;
        SSH_SERVER_START(server);
        writeTree(*server);
        frmMain w;
        w.show();
        dialogs.answerIdentity(IdentityAnswer::Trust);
        connectTo(w, *server);
        w.mnuCatalogPhotos->trigger();
        QCOMPARE(reportSections(server->address()),
                 (QStringList{TreePhotos.join(','), TreePhotos.join(',')}));
        QStringList rows;
        for (const QString& photo : TreePhotos) {
            const qsizetype slash = photo.lastIndexOf('/');
            rows << server->address() + '|' + photo.left(slash + 1) + '|' + photo.mid(slash + 1);
        }
        rows.sort();
        QCOMPARE(catalogRows(), rows);
        QTRY_VERIFY(!busyWindow(w));
        QCOMPARE(dialogs.prompts().size(), 1); // the host key question only
    }

    // A server wider than a run may walk: the walk stops at the stored limit, the report names the
    // cut, and the rows are those of the photos the report lists as found.
    void walkStopsAtTheStoredLimit() {
        ScriptedDialogs dialogs;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        for (int lot = 0; lot < 8; ++lot)
            server->writeFile(QStringLiteral("lot%1/photo%1.jpg").arg(lot), "x");
        Settings::Keys::CatalogMaxDirectories.write(QStringLiteral("4"));
        frmMain w;
        w.show();
        connectTo(w, *server);
        w.mnuCatalogPhotos->trigger();
        const QStringList sections = reportSections(server->address());
        QCOMPARE(sections.value(0).split(',').size(), 3); // the start and three lots listed
        QVERIFY2(
            reportText().contains(QStringLiteral("The catalog run did not walk the whole server: The walk "
                                                 "stopped at 4 directories, the most one run lists; lot")),
            qPrintable(reportText()));
        QCOMPARE(catalogRows().size(), 3);
        QTRY_VERIFY(!busyWindow(w));
        QVERIFY2(dialogs.prompts().isEmpty(), qPrintable(dialogs.messageTexts().join('\n')));
    }

    // The toolbar asks first; the report question's Cancel runs, shows the report and stops asking.
    void questionsBeforeARun() {
        ScriptedDialogs dialogs;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->writeFile(QStringLiteral("readme.txt"), "no photos here");
        Settings::Keys::AhowReportDef.write(QStringLiteral("No"));
        frmMain w;
        w.show();
        connectTo(w, *server);
        QVERIFY(w.mnuPromptCatalogRun->isChecked());

        dialogs.answer(MsgAnswer::No);
        w.toolbarButton(QStringLiteral("cat"))->trigger();
        QCOMPARE(dialogs.last().text,
                 QStringLiteral("Run 'Photo Catalog' function? This will take a minute or "
                                "two depending on the amount of photo's on your server."));
        QCOMPARE(dialogs.last().title, QStringLiteral("Please Confirm ..."));
        QCOMPARE(dialogs.last().buttons, MsgButtons::YesNo);
        QCOMPARE(dialogs.last().icon, MsgIcon::Question);
        QVERIFY(!QFile::exists(Directories::dataFile(CatalogFile)));
        QVERIFY(!ReportViewer::holder().isLoaded());

        dialogs.answer(MsgAnswer::Yes);
        dialogs.answer(MsgAnswer::Cancel);
        w.toolbarButton(QStringLiteral("cat"))->trigger();
        QCOMPARE(dialogs.prompts().size(), 3);
        QCOMPARE(dialogs.last().title, QStringLiteral("Report?"));
        QCOMPARE(dialogs.last().buttons, MsgButtons::YesNoCancel);
        QVERIFY(dialogs.last().text.endsWith(QStringLiteral("quit asking you this message everytime. ")));
        QCOMPARE(reportText(),
                 QStringLiteral("The following photo files were found on ") + server->address() +
                     ": \n\n\n\nThe following photo files were were added: \n\nAll files already "
                     "cataloged.\n\n**End of Report**");
        QCOMPARE(Settings::Keys::AhowReportDef.read(), QStringLiteral("Yes"));
        QVERIFY(w.mnuShowReportDef->isChecked());

        // No more questions from the menu now.
        w.mnuCatalogPhotos->trigger();
        QCOMPARE(dialogs.prompts().size(), 3);
    }

    // Before any connection: the run's own message and no progress window left behind.
    void notConnected() {
        ScriptedDialogs dialogs;
        frmMain w;
        w.show();
        dialogs.answer(MsgAnswer::Ok);
        w.mnuCatalogPhotos->trigger();
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{"You must connect to a server first, before you can catalog photos"});
        QCOMPARE(dialogs.last().icon, MsgIcon::Information);
        QTRY_VERIFY(!busyWindow(w));
        QVERIFY(!ReportViewer::holder().isLoaded());
    }

    // A catalogue file without its table is not repaired: the first lookup fails with the run's own
    // message, no report is shown and the progress window stays for the user to close.
    void catalogueWithoutItsTable() {
        ScriptedDialogs dialogs;
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        server->writeFile(QStringLiteral("a.jpg"), "x");
        Database::create(Directories::dataFile(CatalogFile)).close();
        frmMain w;
        w.show();
        connectTo(w, *server);
        dialogs.answer(MsgAnswer::Ok);
        w.mnuCatalogPhotos->trigger();
        QCOMPARE(dialogs.messageTexts().size(), 1);
        QVERIFY2(
            dialogs.last().text.endsWith(QStringLiteral(" occured in DoCurServerCatalog in CatalogCerv")) &&
                dialogs.last().text.startsWith(QStringLiteral("3078 ")),
            qPrintable(dialogs.last().text));
        QVERIFY(!ReportViewer::holder().isLoaded());
        QVERIFY(busyWindow(w) && busyWindow(w)->isVisible());
        QVERIFY(catalogRows().isEmpty());
    }

    // While a run waits on a slow server, a second run is refused before it touches anything, and
    // Disconnect ends the run cleanly: no rows, no report, no progress window, the control free.
    void secondRunRefusedAndDisconnectCancels() {
        ScriptedDialogs dialogs;
        FtpServer::Options options;
        options.throttleBytesPerSecond = 512;
        FTP_SERVER_START(slow, FtpServer::Kind::Pyftpdlib, options);
        for (int i = 0; i < 200; ++i)
            slow->writeFile(QStringLiteral("many/photo_number_%1.jpg").arg(i), {});
        frmMain w;
        w.show();
        connectTo(w, *slow);
        QPointer<frmBusy> busy;
        const FirstBusyStatus firstStatus(&w);
        dialogs.answer(MsgAnswer::Ok);
        whenReady(
            &w,
            [&] {
                busy = busyWindow(w);
                // Listing the slow directory.
                return busy && busy->isVisible() && w.Inet1().StillExecuting() &&
                       busy->lblCatStatus->text() == QStringLiteral("many/");
            },
            [&] {
                QCOMPARE(firstStatus.text, QStringLiteral("Connecting ..."));
                w.mnuCatalogPhotos->trigger();
                QCOMPARE(busyWindow(w), busy.data()); // no second progress window
                w.toolbarButton(QStringLiteral("disc"))->trigger();
            });
        w.mnuCatalogPhotos->trigger();
        QCOMPARE(
            dialogs.messageTexts(),
            QStringList{"35764 Still executing last request occured in DoCurServerCatalog in CatalogCerv"});
        QTRY_VERIFY(busy.isNull());
        QVERIFY(!ReportViewer::holder().isLoaded());
        QVERIFY(catalogRows().isEmpty());
        QVERIFY(!w.Inet1().operations().busy());
        QCOMPARE(w.lblStat->text(), QStringLiteral("Not Connected"));
    }
};

CORVALA_TEST_MAIN(CatalogRunTest)
#include "tst_catalogrun.moc"
