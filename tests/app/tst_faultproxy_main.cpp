// The main window's operations through a proxy that breaks the session at each of their steps (the
// connect and login, a listing, the catalogue run, the thumbnail grid): every case ends done or with
// the error reported, the window never stops answering, and the next operation works.
#include "FreezeWatch.h"
#include "FtpFaultProxy.h"
#include "FtpServer.h"
#include "ImageFiles.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "app/mainwindow/MainThumbnails.h"
#include "app/mainwindow/frmMain.h"
#include "app/thumbnails/ThumbnailFiller.h"
#include "app/thumbnails/ThumbnailGrid.h"
#include "catalog/CatalogDatabase.h"
#include "database/Database.h"
#include "catalog/ReportViewer.h"
#include "catalog/frmReport.h"
#include "platform/Directories.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "remote/Inet.h"

#include <QAction>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

namespace {
// Entries read as fpath followed directly by filnm: photos in the start directory carry the
// leading "/" of their fpath, deeper ones start with the directory name. Sorted as written ('/'
// sorts before 'l'), so it can be compared directly with catalogRows().
const QStringList kPhotos = {"/a.jpg", "/b.jpg", "lots/c.jpg", "lots/d.jpg", "lots/old/e.jpg"};

// Every row of photolog as "fpath|filnm", read with SQLite itself.
QStringList catalogRows() {
    QStringList rows;
    {
        // Uses a separate "check" connection so the application's own catalogue connection is
        // untouched. The inner block destroys db before removeDatabase, because Qt warns about
        // removing a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(Directories::dataFile(QStringLiteral("photocat.mdb")));
        // If there is no catalogue table, the query fails and next() returns false, so the result
        // is an empty list rather than an error.
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT fpath, filnm FROM photolog"), db);
            while (query.next())
                rows << query.value(0).toString() + query.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    rows.sort();
    return rows;
}

QString reportText() {
    // Empty when no report was loaded; the catalogue check below treats empty text as "no report
    // shown".
    frmReport* viewer = ReportViewer::holder().loaded();
    return viewer ? viewer->rtfText->toPlainText() : QString();
}

QStringList errors(const ScriptedDialogs& dialogs) {
    QStringList texts;
    for (const Prompt& prompt : dialogs.prompts()) {
        // Only Ok-only message boxes count as reported errors; Yes/No questions and identity
        // prompts are left out.
        if (prompt.kind == Prompt::Kind::Message && prompt.buttons == MsgButtons::Ok)
            texts << prompt.text;
    }
    return texts;
}

QStringList listed(const frmMain& w) {
    QStringList names;
    for (int i = 0; i < w.LV->topLevelItemCount(); ++i)
        names << w.LV->topLevelItem(i)->text(0);
    // Sorted so the expected lists below can be written in a fixed order; directory entries keep
    // their trailing slash, as in "old/".
    names.sort();
    return names;
}

void connectTo(frmMain& w, const QString& address, const FtpServer& server, const QString& directory = {}) {
    // An empty directory starts the session in the login directory.
    QString host = address, login = server.user(), pass = server.password(), dir = directory, no = "no";
    w.DoHeaderGrab(host, login, pass, dir, no);
}

bool tilesFilled(const frmMain& w, const QStringList& names) {
    ThumbnailGrid* grid = w.thumbnails()->grid();
    // A tile counts as filled only when its picture is non-null; a tile marked as failed does not
    // count.
    return std::all_of(names.cbegin(), names.cend(),
                       [grid](const QString& name) { return !grid->picture(name).isNull(); });
}
} // namespace

class FaultProxyMainTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gTempDir = TempDirectory::settle(); }

    void init() {
        // The catalogue handle is closed before the file is removed, so each row starts with no
        // catalogue. AhowReportDef "Yes" makes a finished run load its report without asking.
        catalogHandle().close();
        QFile::remove(Directories::dataFile(QStringLiteral("photocat.mdb")));
        QFile::remove(Settings::filePath());
        Settings::Keys::TempDir.write(gTempDir);
        Settings::Keys::AhowReportDef.write(QStringLiteral("Yes"));
        ReportViewer::holder().unload();
    }

    void faultAtEveryStep_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("rules");
        const auto row = [](const char* name, const char* operation, QStringList rules) {
            QTest::newRow(name) << QString::fromLatin1(operation) << rules;
        };
        // Each row sends one rule to the proxy; rows for the same operation differ only in the
        // fault. The "0*" row gets no retry check at the end.
        row("connect: cut at USER", "connect", {"cut-before USER"});
        row("connect: cut after PASS", "connect", {"cut-after PASS"});
        row("connect: login refused", "connect", {"reply PASS 530 Login incorrect."});
        row("connect: control cut after 40 bytes", "connect", {"cut-control 40"});
        row("connect: cut at the first listing", "connect", {"cut-before MLSD"});
        row("listing: cut at EPSV", "list", {"@1 cut-before EPSV"});
        row("listing: cut at MLSD", "list", {"@1 cut-before MLSD"});
        row("listing: data cut after 10 bytes", "list", {"@1 cut-data 10 MLSD"});
        row("listing: reply held back", "list", {"@1 delay MLSD 2500"});
        row("catalogue: cut at a directory's listing", "catalogue", {"@2 cut-before MLSD"});
        row("catalogue: a listing's data cut", "catalogue", {"@2 cut-data 10 MLSD"});
        row("catalogue: cut at EPSV", "catalogue", {"@2 cut-before EPSV"});
        row("catalogue: a listing held back", "catalogue", {"@2 delay MLSD 2500"});
        row("thumbnails: a connection's login cut", "thumbnails", {"@1 cut-before PASS"});
        row("thumbnails: cut at RETR", "thumbnails", {"cut-before RETR"});
        row("thumbnails: a photo's data cut", "thumbnails", {"cut-data 3000 RETR"});
        row("thumbnails: a photo's data cut every time", "thumbnails", {"0*cut-data 3000 RETR"});
    }
    void faultAtEveryStep() {
        QFETCH(QString, operation);
        QFETCH(QStringList, rules);
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        const QByteArray photo = ImageFiles::encoded(ImageFiles::picture(640, 480, Qt::green), "jpeg", 95);
        for (const QString& name : kPhotos)
            server->writeFile(name.startsWith('/') ? name.mid(1) : name, photo);
        // Thumbnails are off except in their own rows, so the other operations make no photo
        // fetches through the proxy.
        Settings::Keys::frmMainThumbnails.write(operation == "thumbnails" ? "Yes" : "No");
        Settings::Keys::ThumbnailConnections.write("2");
        ScriptedDialogs dialogs;
        // Any error box closes without a scripted answer, so a fault that reports an error cannot
        // stall the test.
        dialogs.acceptAllMessages();
        auto proxy = FtpFaultProxy::start(server->port(), rules);
        // A proxy that failed to start fails the row with the proxy's own error text.
        QVERIFY2(proxy, qPrintable(FtpFaultProxy::lastError()));
        frmMain w;
        w.show();
        FreezeWatch watch;
        if (operation == "thumbnails")
            connectTo(w, proxy->address(), *server, "lots/");
        else
            connectTo(w, proxy->address(), *server);
        // Read once, before the operation: a fault during connect may leave the window not
        // connected. The later operations run only on a live session, and their checks require
        // one.
        const bool connected = w.lblStat->text() == QStringLiteral("Connected");
        if (operation == "list" && connected) {
            // If "lots/" is missing, value(0) is null and the double-click reaches the window with
            // no item.
            w.LV->setCurrentItem(w.LV->findItems("lots/", Qt::MatchExactly).value(0));
            Q_EMIT w.LV->itemDoubleClicked(w.LV->currentItem(), 0);
        } else if (operation == "catalogue" && connected) {
            w.mnuCatalogPhotos->trigger();
        } else if (operation == "thumbnails" && connected) {
            QTRY_VERIFY_WITH_TIMEOUT(!w.thumbnails()->filler()->busy(), 60000);
        }
        // Waits until the session is idle, so the checks see the operation either finished or
        // failed, not still running.
        QTRY_VERIFY(!w.Inet1().StillExecuting());
        // A rule that never fired would let the row pass without testing anything.
        QVERIFY2(proxy->fired() > 0, "the fault never came");
        const bool reported = !errors(dialogs).isEmpty();
        const QString said = dialogs.messageTexts().join(" | ");

        if (operation == "connect") {
            QVERIFY2(listed(w).contains("a.jpg") || reported, qPrintable(said));
        } else if (operation == "list") {
            QVERIFY(connected);
            QVERIFY2(listed(w) == (QStringList{"c.jpg", "d.jpg", "old/"}) || reported, qPrintable(said));
        } else if (operation == "catalogue") {
            // Done, or the directory that failed named; never a row of what is not there.
            QVERIFY(connected);
            // A run that ended must show its report; one that failed must have shown an error box.
            QVERIFY2(!reportText().isEmpty() || reported, qPrintable(said));
            for (const QString& row : catalogRows())
                QVERIFY2(kPhotos.contains(row), qPrintable(row));
            // Either all five photos were catalogued, or the failure was reported in a box or
            // named in the report's unlisted directories.
            QVERIFY2(catalogRows() == kPhotos || reported || reportText().contains("could not be listed"),
                     qPrintable(reportText()));
        } else if (operation == "thumbnails") {
            // Each tile has its picture or says why not; no box for a thumbnail.
            QVERIFY(connected);
            ThumbnailGrid* grid = w.thumbnails()->grid();
            for (const char* name : {"c.jpg", "d.jpg"})
                QVERIFY2(!grid->picture(name).isNull() || grid->failed(name), qPrintable(name));
            QVERIFY2(!reported, qPrintable(said));
        }

        // A gap of 2000 ms or more without the event loop turning counts as the window freezing.
        QVERIFY2(watch.longestGap() < 2000, qPrintable(QString::number(watch.longestGap())));
        QVERIFY(menuOpens(w.mnuFile));

        // The next operation works.
        dialogs.clear();
        if (operation == "connect") {
            connectTo(w, proxy->address(), *server);
            QCOMPARE(w.lblStat->text(), QStringLiteral("Connected"));
            QVERIFY(listed(w).contains("a.jpg"));
        } else if (operation == "list") {
            // If the failed listing left the start directory showing, lots/ is entered again.
            // Otherwise the window is taken to be in lots/ already, and rereading it must give its
            // three entries.
            if (listed(w).contains("lots/")) {
                w.LV->setCurrentItem(w.LV->findItems("lots/", Qt::MatchExactly).value(0));
                Q_EMIT w.LV->itemDoubleClicked(w.LV->currentItem(), 0);
            } else {
                w.refreshList();
            }
            QTRY_VERIFY(!w.Inet1().StillExecuting());
            QCOMPARE(listed(w), (QStringList{"c.jpg", "d.jpg", "old/"}));
        } else if (operation == "catalogue") {
            // Any leftover run must end before the second run starts; that run must then catalogue
            // all five photos.
            QTRY_VERIFY(!w.Inet1().StillExecuting());
            w.mnuCatalogPhotos->trigger();
            QCOMPARE(catalogRows(), kPhotos);
        } else if (operation == "thumbnails" && !rules.first().startsWith("0*")) {
            // A tile that failed is fetched again when the directory is read again.
            w.refreshList();
            QTRY_VERIFY_WITH_TIMEOUT(!w.thumbnails()->filler()->busy() && tilesFilled(w, {"c.jpg", "d.jpg"}),
                                     30000);
        }
        // The second operation must finish without any Ok-only error box.
        QVERIFY2(errors(dialogs).isEmpty(), qPrintable(errors(dialogs).join(" | ")));
    }
};

CORVALA_TEST_MAIN(FaultProxyMainTest)
#include "tst_faultproxy_main.moc"
