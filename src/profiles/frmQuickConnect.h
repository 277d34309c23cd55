#pragma once

#include "platform/FormHolder.h"
#include "profiles/ProfileStore.h"

#include "profiles/FormDialog.h"
#include <vector>

class MainWindowLink;
class PasswordBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmManage;

// "Quick Connect": pick a saved profile or type the connection data, connect the main window with
// it, save it as a new profile, update the chosen profile, or open the profile manager.
class frmQuickConnect : public FormDialog {
    Q_OBJECT
public:
    static constexpr double HeightTwips = 3825;
    static constexpr double HeightWithHelpTwips = 7005;

    explicit frmQuickConnect(MainWindowLink& mainWindow, QWidget* parent = nullptr);
    ~frmQuickConnect() override;

    // Fills cboProfiles and the loaded profile list from profiles.mdb.
    void DoProfileLoad();

    // Entry n (from 1) of the loaded list; an empty profile for a skipped row or a number outside.
    Profile loadedProfile(int n) const;
    int loadedCount() const { return int(m_profiles.size()); }

    QLabel* Label3 = nullptr;
    QComboBox* cboProfiles = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtDefFTPSer = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtLogID = nullptr;
    QLabel* Label6 = nullptr;
    PasswordBox* txtPass = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtInitDir = nullptr;
    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdSaveProf = nullptr;
    QPushButton* cmdUpdateProfile = nullptr;
    QPushButton* cmdManage = nullptr;
    QLabel* lblWHat = nullptr;
    QLabel* lblInstruct = nullptr;

public Q_SLOTS:
    void cboProfilesClick();
    void cmdConnectClick();
    void cmdSaveProfClick();
    void cmdUpdateProfileClick();
    void cmdManageClick();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void formLoad();
    void showHelp(bool shown);
    // The entry number in a combo text "#n name", or 0.
    int chosenNumber() const;
    void chooseProfile(int n);

    MainWindowLink& m_main;
    std::vector<Profile> m_profiles; // entry n at index n - 1
    FormHolder<frmManage> m_manage;
};
