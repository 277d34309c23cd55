/*
 * Keeps one viewer window in a static holder made on the first call; each entry point brings that
 * window forward before it fills it.
 */
#include "catalog/ReportViewer.h"

#include "catalog/frmReport.h"

namespace ReportViewer {

FormHolder<frmReport>& holder() {
    static FormHolder<frmReport> instance([] { return new frmReport; });
    return instance;
}

frmReport* show() {
    frmReport* viewer = holder().get();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

frmReport* showText(const QString& text) {
    frmReport* viewer = show();
    viewer->setReportText(text);
    return viewer;
}

// The window is already shown when loadFile raises, so a file that fails to load leaves it
// visible.
frmReport* showFile(const QString& path) {
    frmReport* viewer = show();
    viewer->loadFile(path);
    return viewer;
}

} // namespace ReportViewer
