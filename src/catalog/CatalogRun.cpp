#include "catalog/CatalogRun.h"

#include "catalog/CatalogDatabase.h"
#include "catalog/InetCatalogLister.h"
#include "catalog/PhotologStore.h"
#include "catalog/PhotologTable.h"
#include "catalog/ReportViewer.h"
#include "catalog/frmBusy.h"
#include "database/Database.h"
#include "platform/Dialogs.h"
#include "platform/Directories.h"
#include "platform/ErrorReport.h"
#include "platform/OptionValues.h"
#include "platform/Settings.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>

bool gShowReport = false;

namespace {
constexpr int kRunTimeoutSeconds = 10;
// Window events run at least this often while rows are added, without paying for them on every row.
constexpr int kEventsEveryMs = 30;

void closeBusy(const QPointer<frmBusy>& busy) {
    if (busy)
        busy->close();
}

void setStatus(const QPointer<frmBusy>& busy, const QString& text) {
    if (busy)
        busy->lblCatStatus->setText(text);
}

// The limits of one walk as stored; a stored text that is no positive number reads as the default.
CatalogWalk::Limits walkLimits() {
    CatalogWalk::Limits limits;
    const auto stored = [](const Settings::Key& key, qint64 fallback) {
        const QString text = key.read();
        if (!OptionValues::isNumeric(text))
            return fallback;
        const double value = OptionValues::number(text);
        return value >= 1 && value <= 1e15 ? qint64(value) : fallback;
    };
    limits.directories = stored(Settings::Keys::CatalogMaxDirectories, limits.directories);
    limits.entries = stored(Settings::Keys::CatalogMaxEntries, limits.entries);
    return limits;
}
} // namespace

void DoReportShow(const CatalogRunResult& run) {
    ReportViewer::showText(catalogReportText(run));
}

void DoCurServerCatalog(Inet& inet, QWidget* owner) {
    QPointer<frmBusy> busy;
    try {
        // Refused here, before anything is touched, while another operation uses the control.
        InetOperation operation(inet);
        DoCatalogDBCheck();
        busy = new frmBusy(owner);
        busy->setAttribute(Qt::WA_DeleteOnClose);
        busy->lblCatStatus->setText(QStringLiteral("Connecting ..."));
        busy->show();

        CatalogRunResult run;
        inet.setRequestTimeout(kRunTimeoutSeconds);
        // The walk lists absolute paths from where the control stands now, so that nothing else
        // that moves the control moves the walk. A control that never listed learns its directory
        // from its first listing.
        QString start = inet.currentDirectory();
        if (start.isEmpty()) {
            operation.list(QString());
            start = inet.currentDirectory();
        }
        run.host = inet.RemoteHost();
        catalogHandle() = Database::open(Directories::dataFile(PhotologTable::File));
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        const auto added = [&](const QString& entry, int count) {
            run.added.append(entry);
            if (sinceEvents.elapsed() < kEventsEveryMs)
                return;
            if (busy) {
                busy->lblCatStatus->setText(QStringLiteral("Adding: ") + splitFoundEntry(entry).second);
                busy->setWindowTitle(QStringLiteral("Total records added = ") + QString::number(count));
            }
            operation.letEventsRun();
            sinceEvents.restart();
        };
        // The found photos are decided and written in batches while the walk goes on, and the
        // report's lists are spooled to disk, so that a server of any size costs the run no more
        // memory than a batch; a walk that does not end keeps no row.
        MissingPhotos photos(catalogHandle(), run.host,
                             {.added = added, .tooLong = [&run](const CatalogProblem& problem) {
                                  run.tooLong.append(problem.entry);
                              }});
        InetCatalogLister lister(operation);
        CatalogWalk walk(lister, start, walkLimits());
        walk.setLineShown([&busy](const QString& line) { setStatus(busy, line); });
        walk.setDirectoryLeftOut(
            [&run](const CatalogProblem& problem) { run.unlisted.append(unlistedLine(problem)); });
        walk.setPhotoFound([&](const QString& entry) {
            run.found.append(entry);
            photos.add(entry);
        });
        walk.run();
        run.cut = walk.cut();

        setStatus(busy, QStringLiteral("Preparing to fill database ..."));
        photos.finish();
        if (busy && !run.added.isEmpty()) {
            busy->lblCatStatus->setText(QStringLiteral("Adding: ") +
                                        splitFoundEntry(run.added.last()).second);
            busy->setWindowTitle(QStringLiteral("Total records added = ") +
                                 QString::number(run.added.size()));
        }
        if (gShowReport)
            DoReportShow(run);
        closeBusy(busy);
    } catch (const OperationCancelled&) {
        // A disconnect or the end of the program: the run just stops.
        closeBusy(busy);
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        if (error.number() == ErrorNumber::NoRemoteHost) {
            msgBox(QStringLiteral("You must connect to a server first, before you can catalog photos"),
                   MsgButtons::Ok, MsgIcon::Information);
            closeBusy(busy);
            return;
        }
        // The progress window stays until the user closes it.
        msgBox(QString::number(error.number()) + QLatin1Char(' ') + error.description() +
               QStringLiteral(" occured in DoCurServerCatalog in CatalogCerv"));
    }
}
