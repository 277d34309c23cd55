#pragma once

#include <QString>

class QLabel;
class QWidget;

// The texts of the viewer's four " ?" help boxes.
namespace ViewerHelp {

QString fileList();
QString viewport();
QString imagesPanel();
QString searchPanel();

// A " ?" label (yellow on blue, tool tip "Help") that shows `text` in a message box when clicked.
QLabel* makeHelpLabel(QWidget* parent, const char* name, QString (*text)());

} // namespace ViewerHelp
