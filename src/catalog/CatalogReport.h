#pragma once

#include "catalog/CatalogWalk.h"
#include "catalog/SpooledEntries.h"

#include <QString>
#include <QStringList>

// What one catalogue run found, added and left out. The photo lists are spooled to disk, so that a
// run holds none of them in memory; the directories not listed are at most the run's limit of
// directories.
struct CatalogRunResult {
    QString host;
    SpooledEntries found;
    SpooledEntries added;
    SpooledEntries unlisted; // directories whose listing failed or that lie too deep (unlistedLine)
    SpooledEntries tooLong;  // photos with a value too long for the catalogue
    QString cut;             // why the walk stopped early (a limit); empty when it did not
};

// A directory not walked as the report names it: "images/ (Error #35761 Request timed out)".
QString unlistedLine(const CatalogProblem& problem);

// The text DoReportShow puts into the report viewer: the found and the added photos, then (only
// when there are any) the directories not listed, the photos not added and where the walk was cut,
// and the end line.
QString catalogReportText(const CatalogRunResult& run);
