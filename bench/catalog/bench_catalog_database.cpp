// The catalogue's database figures, on real SQLite files:
//  - the run's database phase for 200,000 photos (goal under 0.5 s): into an empty catalogue, then
//    again when every photo is catalogued already;
//  - the photo search "contains ie" over 1,000,000 rows, divided by the sqlite3 command-line tool's
//    count of the same query on the same file in the same run (goal at most 1.2);
//  - showing 100,000 matches in the report viewer (goal under 1 s).
// Never part of the test run. Arguments "phase", "search" or "viewer" run only those parts.
#include "catalog/PhotoSearch.h"
#include "catalog/PhotologStore.h"
#include "catalog/PhotologTable.h"
#include "catalog/ReportViewer.h"
#include "catalog/frmReport.h"
#include "database/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextEdit>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kPhasePhotos = 200000;
constexpr int kSearchRows = 1000000;
constexpr int kShownMatches = 100000;
const QString Server = QStringLiteral("ftp.example.com");

// Words of auction photo names; two of the ten hold "ie".
const char* const Words[] = {"front", "back", "side",  "detail", "label",
                             "piece", "box",  "chief", "top",    "base"};

Database newCatalogue(const QString& path) {
    Database db = Database::create(path);
    db.execute(PhotologTable::Create);
    db.execute(PhotologTable::CreateIndex);
    return db;
}

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// This process's processor time so far: the machine is shared, so wall time alone says little.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void databasePhase(const QTemporaryDir& dir) {
    QStringList found;
    found.reserve(kPhasePhotos);
    for (int i = 0; i < kPhasePhotos; ++i)
        found << QStringLiteral("lot%1/item%2_%3.jpg").arg(i / 200).arg(i).arg(QLatin1String(Words[i % 10]));
    Database db = newCatalogue(dir.filePath(QStringLiteral("phase.mdb")));
    QElapsedTimer clock;
    double cpu = cpuMs();
    clock.start();
    const CatalogAdditions first = addMissingPhotos(db, Server, found);
    const double firstMs = msSince(clock), firstCpu = cpuMs() - cpu;
    cpu = cpuMs();
    clock.restart();
    const CatalogAdditions again = addMissingPhotos(db, Server, found);
    const double againMs = msSince(clock), againCpu = cpuMs() - cpu;
    std::printf("database phase, %d photos: empty catalogue %.0f ms (processor %.0f ms, %d added), all "
                "catalogued already %.0f ms (processor %.0f ms, %d added); goal under 500 ms\n",
                kPhasePhotos, firstMs, firstCpu, int(first.added.size()), againMs, againCpu,
                int(again.added.size()));
}

// A catalogue of `rows` rows, written straight through SQLite: only the setting-up.
void fillCatalogue(Database& db, int rows) {
    DatabaseTransaction transaction(db);
    QSqlQuery insert(db.connection());
    insert.prepare(QStringLiteral("INSERT INTO photolog (serverip, fpath, filnm) VALUES (?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        insert.bindValue(0, Server);
        insert.bindValue(1, QStringLiteral("lot%1/").arg(i / 200));
        insert.bindValue(2, QStringLiteral("item%1_%2.jpg").arg(i).arg(QLatin1String(Words[i % 10])));
        insert.exec();
    }
    transaction.commit();
}

// The query's own time as the sqlite3 tool reports it (".timer on", its second run, as ours runs on a
// file already read once), and the whole process's.
bool timeSqliteCount(const QString& file, double* queryMs, double* processMs, QString* count) {
    QProcess sqlite;
    QElapsedTimer clock;
    clock.start();
    sqlite.start(QStringLiteral("sqlite3"), {file});
    sqlite.write("SELECT count(*) FROM photolog WHERE filnm LIKE '%ie%';\n.timer on\n"
                 "SELECT count(*) FROM photolog WHERE filnm LIKE '%ie%';\n");
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(-1);
    *processMs = msSince(clock);
    const QString out = QString::fromUtf8(sqlite.readAllStandardOutput());
    const QRegularExpressionMatch real =
        QRegularExpression(QStringLiteral("Run Time: real ([0-9.]+)")).match(out);
    if (sqlite.exitCode() != 0 || !real.hasMatch()) {
        std::fprintf(stderr, "sqlite3: %s%s\n", qPrintable(out), sqlite.readAllStandardError().constData());
        return false;
    }
    *queryMs = real.captured(1).toDouble() * 1000;
    *count = out.section(QLatin1Char('\n'), 0, 0).trimmed();
    return true;
}

void search(const QTemporaryDir& dir) {
    const QString file = dir.filePath(QStringLiteral("search.mdb"));
    Database db = newCatalogue(file);
    fillCatalogue(db, kSearchRows);
    double ours = -1, oursCpu = -1, countMs = -1, query = -1, process = -1;
    int matches = 0;
    QString count;
    // Best of three each, alternating: the machine is shared with other work.
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        const double cpu = cpuMs();
        clock.start();
        Recordset rows = PhotoSearch::find(db, PhotoSearch::Kind::Contains, QStringLiteral("ie"));
        const double ms = msSince(clock);
        oursCpu = oursCpu < 0 ? cpuMs() - cpu : std::min(oursCpu, cpuMs() - cpu);
        matches = rows.recordCount();
        clock.restart();
        db.openRecordset(QStringLiteral("SELECT count(*) AS n FROM [photolog] WHERE [filnm] LIKE ?"),
                         {QStringLiteral("*ie*")});
        countMs = countMs < 0 ? msSince(clock) : std::min(countMs, msSince(clock));
        if (ours < 0 || ms < ours)
            ours = ms;
        double q = 0, p = 0;
        if (timeSqliteCount(file, &q, &p, &count)) {
            if (query < 0 || q < query)
                query = q;
            if (process < 0 || p < process)
                process = p;
        }
    }
    std::printf("search contains \"ie\" over %d rows: ours %.0f ms (processor %.0f ms, %d matches read); "
                "sqlite3 count %s in %.0f ms (process %.0f ms); our engine's count alone %.0f ms\n",
                kSearchRows, ours, oursCpu, matches, qPrintable(count), query, process, countMs);
    std::printf("search: ours / sqlite3 = %.2f (against its whole process %.2f); goal at most 1.2\n",
                ours / query, ours / process);
}

void reportViewer(const QTemporaryDir& dir) {
    Database db = newCatalogue(dir.filePath(QStringLiteral("report.mdb")));
    fillCatalogue(db, kShownMatches);
    Recordset rows = PhotoSearch::find(db, PhotoSearch::Kind::Contains, QStringLiteral("item"));
    QElapsedTimer clock;
    const double cpu = cpuMs();
    clock.start();
    const PhotoSearch::Result result = PhotoSearch::fill(rows, [] { return true; });
    const double fillMs = msSince(clock);
    frmReport* viewer = ReportViewer::showText(result.report);
    viewer->repaint();
    QCoreApplication::processEvents();
    const double ms = msSince(clock), processor = cpuMs() - cpu;
    // Lines as shown: the document keeps several lines to a paragraph.
    const qsizetype lines = viewer->rtfText->toPlainText().count(u'\n') + 1;
    std::printf(
        "report viewer: %d matches filled and shown in %.0f ms (processor %.0f ms; their text made in "
        "%.0f ms; %d lines); goal under 1000 ms\n",
        int(result.matches), ms, processor, fillMs, int(lines));
    ReportViewer::holder().unload();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Any of "phase", "search", "viewer" runs only those parts.
    const QStringList parts = QCoreApplication::arguments().mid(1);
    if (parts.isEmpty() || parts.contains(QStringLiteral("phase")))
        databasePhase(dir);
    if (parts.isEmpty() || parts.contains(QStringLiteral("search")))
        search(dir);
    if (parts.isEmpty() || parts.contains(QStringLiteral("viewer")))
        reportViewer(dir);
    return 0;
}
