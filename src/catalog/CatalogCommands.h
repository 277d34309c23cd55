#pragma once

class Inet;
class QAction;
class QWidget;

// The main window's commands that start a catalogue run.
namespace CatalogCommands {

// Menu "Catalog This Server": sets gShowReport (asking unless "Always Show Report" is ticked; Cancel
// ticks it for good) and runs the catalogue over `inet`.
void mnuCatalogPhotosClick(Inet& inet, QWidget* owner, QAction* mnuShowReportDef);

// Toolbar button "cat": asks first when "Prompt For Confirmation" is ticked, then as the menu item.
void catalogButtonClick(Inet& inet, QWidget* owner, QAction* mnuPromptCatalogRun, QAction* mnuShowReportDef);

} // namespace CatalogCommands
