/*
 * Builds the controls of the search frame on the given form. Each control is placed in twips
 * inside the frame and kept as a public member for the code that runs the search. The panel itself
 * only lays them out and can empty the results. The Stop button starts hidden and the count label
 * starts at zero.
 */
#include "viewer/SearchPanel.h"

#include "platform/CommandIcons.h"
#include "platform/FormControls.h"
#include "viewer/ViewerHelp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

SearchPanel::SearchPanel(QWidget* form) : QObject(form) {
    fraSearch =
        named(new QGroupBox(QStringLiteral("List panel - search all subdirectories"), form), "fraSearch");
    placeTwips(fraSearch, 5220, 570, 4395, 5955);
    QWidget* frame = fraSearch;

    picSearchAllSubdirContainer = named(new QWidget(frame), "picSearchAllSubdirContainer");
    placeTwips(picSearchAllSubdirContainer, 150, 330, 4125, 705);
    lblSearchPanelDir = named(new QLabel(picSearchAllSubdirContainer), "lblSearchPanelDir");
    // Plain text, so a directory path is shown as written and never read as markup.
    lblSearchPanelDir->setTextFormat(Qt::PlainText);
    lblSearchPanelDir->setWordWrap(true);
    QFont bold = lblSearchPanelDir->font();
    bold.setBold(true);
    lblSearchPanelDir->setFont(bold);
    // The label is sized to its container once, here; nothing resizes it if the container changes
    // size later.
    lblSearchPanelDir->setGeometry(picSearchAllSubdirContainer->rect());

    lblSearchPattern = named(new QLabel(QStringLiteral("Search pattern"), frame), "lblSearchPattern");
    placeTwips(lblSearchPattern, 150, 1410, 1185, 225);
    cboSearchPattern = named(new QComboBox(frame), "cboSearchPattern");
    // Editable, so a pattern can be typed as well as picked.
    cboSearchPattern->setEditable(true);
    placeTwips(cboSearchPattern, 1350, 1350, 975, 315);

    cmdSearch = named(new QPushButton(frame), "cmdSearch");
    cmdSearch->setIcon(commandIcon(CommandIcon::Search));
    cmdSearch->setToolTip(QStringLiteral("Search for an image file pattern, in all subdir"));
    placeTwips(cmdSearch, 2460, 1350, 345, 315);
    cmdStopSearch = named(new QPushButton(frame), "cmdStopSearch");
    cmdStopSearch->setIcon(commandIcon(CommandIcon::StopSearch));
    cmdStopSearch->setToolTip(QStringLiteral("Stop search"));
    placeTwips(cmdStopSearch, 2940, 1350, 315, 315);
    cmdStopSearch->hide();

    lisFilesFound = named(new QListWidget(frame), "lisFilesFound");
    QPalette colours = lisFilesFound->palette();
    // Only the list's base and text colours change; the rest of its palette stays as inherited.
    colours.setColor(QPalette::Base, QColor(0xE0, 0xFF, 0xFF));
    colours.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    lisFilesFound->setPalette(colours);
    placeTwips(lisFilesFound, 120, 2040, 4110, 3570);

    lblFoundNum = named(new QLabel(QStringLiteral("Total found: 0"), frame), "lblFoundNum");
    lblFoundNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette blue = lblFoundNum->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblFoundNum->setPalette(blue);
    placeTwips(lblFoundNum, 2730, 5670, 1425, 195);

    lblSearchPanelHelp = ViewerHelp::makeHelpLabel(frame, "lblSearchPanelHelp", &ViewerHelp::searchPanel);
    placeTwips(lblSearchPanelHelp, 120, 5670, 255, 225);
}

void SearchPanel::ClearSearchDisp() {
    // The count label is left empty, not set back to "Total found: 0" as at construction.
    lblFoundNum->clear();
    lisFilesFound->clear();
}
