#pragma once

#include "profiles/FormDialog.h"

class QFrame;
class QLabel;
class QPushButton;

// The About box: the program's name, version, a description with the maker's addresses, a notice,
// OK (the default and the cancel button) and the system information tool.
class frmAbout : public FormDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    ~frmAbout() override;

    // Starts the first of the configured system information tools found on PATH; a message when
    // none is found.
    void StartSysInfo();

    QLabel* picIcon = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

private:
    void createControls();
};
