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
        InetCatalogLister lister(operation);
        CatalogWalk walk(lister, start);
        walk.setLineShown([&busy](const QString& line) { setStatus(busy, line); });
        walk.run();
        run.host = inet.RemoteHost();
        run.found = walk.found();
        run.unlisted = walk.unlisted();

        setStatus(busy, QStringLiteral("Preparing to fill database ..."));
        catalogHandle() = Database::open(Directories::dataFile(PhotologTable::File));
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        const auto added = [&](const QString& entry, int count) {
            if (sinceEvents.elapsed() < kEventsEveryMs)
                return;
            if (busy) {
                busy->lblCatStatus->setText(QStringLiteral("Adding: ") + splitFoundEntry(entry).second);
                busy->setWindowTitle(QStringLiteral("Total records added = ") + QString::number(count));
            }
            operation.letEventsRun();
            sinceEvents.restart();
        };
        CatalogAdditions additions = addMissingPhotos(catalogHandle(), run.host, run.found, added);
        run.added = std::move(additions.added);
        run.tooLong = std::move(additions.tooLong);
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
