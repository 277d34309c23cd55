#pragma once

#include "profiles/FormDialog.h"

class PasswordBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Options": the default server (address, login, password, initial remote directory) and the
// time-out and port that apply to all servers, kept in the settings store.
class frmOptions : public FormDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* parent = nullptr);
    ~frmOptions() override;

    // Fills the dialog from the settings.
    void GetRegSettings();

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtDefFTPSer = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtLogID = nullptr;
    QLabel* Label3 = nullptr;
    PasswordBox* txtPass = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtInitDir = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtTimeout = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* txtRemPort = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;

public Q_SLOTS:
    void cmdOKClick();
    void cmdApplyClick();
    void cmdCancelClick();

private:
    void createControls();
    void txtTimeoutChange();
    void txtRemPortChange();
    // DefServer, DefPass, DefLogin and DefInitDir, the part that OK and Apply share.
    void storeDefaultServer();
};
