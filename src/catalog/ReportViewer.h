#pragma once

#include "platform/FormHolder.h"

class frmReport;

// The one report viewer the program shares: Help, the catalogue run and the photo search all fill
// the same window. It is loaded on first use and released when the user closes it.
namespace ReportViewer {

FormHolder<frmReport>& holder();

// Shows the viewer (loading it when needed), not modal.
frmReport* show();
// Shows the viewer with a plain text in place of its text.
frmReport* showText(const QString& text);
// Shows the viewer and loads a file into it (see frmReport::loadFile); raises that method's errors.
frmReport* showFile(const QString& path);

} // namespace ReportViewer
