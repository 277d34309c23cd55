/*
 * Offers two ways to start a catalogue run over `inet`. The menu handler settles gShowReport,
 * asking the user unless the default is ticked, and then calls DoCurServerCatalog. The toolbar
 * handler can ask for confirmation first and then goes through the menu handler.
 */
#include "catalog/CatalogCommands.h"

#include "catalog/CatalogRun.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Settings.h"

#include <QAction>

namespace CatalogCommands {

void mnuCatalogPhotosClick(Inet& inet, QWidget* owner, QAction* mnuShowReportDef) {
    // The question runs inside guarded; the catalogue starts only when its result is true.
    const bool started = guarded(QStringLiteral("frmMain"), QStringLiteral("mnuCatalogPhotos_Click"), [&] {
        // Reset first, so that a No answer leaves the report off.
        gShowReport = false;
        // With "Always Show Report" ticked, the question is skipped and the report is on.
        if (mnuShowReportDef->isChecked()) {
            gShowReport = true;
            return;
        }
        const MsgAnswer answer =
            msgBox(QStringLiteral(
                       "This procedure will catalog every photo image on the current server. If the image "
                       "already exists it will not be added again, otherwise all photos will be added. Do "
                       "you want the results displayed in a report? Click 'Cancel' to see the Report, and "
                       "to have me quit asking you this message everytime. "),
                   MsgButtons::YesNoCancel, MsgIcon::Question, QStringLiteral("Report?"), owner);
        if (answer == MsgAnswer::Yes) {
            gShowReport = true;
        } else if (answer == MsgAnswer::Cancel) {
            Settings::Keys::AhowReportDef.write(QStringLiteral("Yes"));
            mnuShowReportDef->setChecked(true);
            gShowReport = true;
        }
    });
    if (started)
        DoCurServerCatalog(inet, owner);
}

void catalogButtonClick(Inet& inet, QWidget* owner, QAction* mnuPromptCatalogRun, QAction* mnuShowReportDef) {
    // Asks only when the prompt option is ticked; any answer but Yes ends here without a run.
    if (mnuPromptCatalogRun->isChecked() &&
        msgBox(QStringLiteral("Run 'Photo Catalog' function? This will take a minute or two depending on the "
                              "amount of photo's on your server."),
               MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Please Confirm ..."),
               owner) != MsgAnswer::Yes)
        return;
    mnuCatalogPhotosClick(inet, owner, mnuShowReportDef);
}

} // namespace CatalogCommands
