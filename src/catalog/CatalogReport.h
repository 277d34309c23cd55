#pragma once

#include "catalog/CatalogWalk.h"

#include <QString>
#include <QStringList>

// What one catalogue run found, added and left out.
struct CatalogRunResult {
    QString host;
    QStringList found;
    QStringList added;
    QList<CatalogProblem> unlisted; // directories whose listing failed or that lie too deep
    QList<CatalogProblem> tooLong;  // photos with a value too long for the catalogue
};

// The text DoReportShow puts into the report viewer: the found and the added photos, then (only
// when there are any) the directories not listed and the photos not added, and the end line.
QString catalogReportText(const CatalogRunResult& run);
