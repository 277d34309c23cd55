#pragma once

#include "catalog/CatalogReport.h"

class Inet;
class QWidget;

// Whether the catalogue run shows its report: set by "Catalog This Server" before each run.
extern bool gShowReport;

// The catalogue run of module CatalogServ over the main window's FTP control `inet`: walks every
// directory below the control's current directory as one operation on the control (refused while
// another runs, ended by a cancel), adds the photos the catalogue lacks for the control's host and
// shows the report when gShowReport is set. `owner` is the main window, above which the progress
// window frmBusy stays. Errors are reported as the run's own messages; nothing is raised.
void DoCurServerCatalog(Inet& inet, QWidget* owner);

// Puts the run's report into the report viewer and shows it.
void DoReportShow(const CatalogRunResult& run);
