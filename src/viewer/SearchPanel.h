#pragma once

#include <QObject>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// The frame "List panel - search all subdirectories": the search pattern, the Search and Stop
// buttons and the list of found files.
class SearchPanel : public QObject {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* form);

    QGroupBox* fraSearch = nullptr;
    QWidget* picSearchAllSubdirContainer = nullptr;
    QLabel* lblSearchPanelDir = nullptr;
    QLabel* lblSearchPattern = nullptr;
    QComboBox* cboSearchPattern = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdStopSearch = nullptr;
    QListWidget* lisFilesFound = nullptr;
    QLabel* lblFoundNum = nullptr;
    QLabel* lblSearchPanelHelp = nullptr;

    // Empties the found list and its count.
    void ClearSearchDisp();
};
