#pragma once

#include "platform/FormHolder.h"

#include "profiles/FormDialog.h"

class PasswordBox;
class QDataWidgetMapper;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class RecordNavigator;

// "Manage your profiles": steps through the saved profiles, edits the one shown and deletes it.
// The boxes are bound to the rows through a QDataWidgetMapper; every row keeps its row id, so that
// Update and Delete touch only the profile shown. Moving to another row drops unsaved edits.
class frmManage : public FormDialog {
    Q_OBJECT
public:
    explicit frmManage(QWidget* owner = nullptr);
    ~frmManage() override;

    // True when the load found no profiles.mdb: the user was told so and the window is not to be
    // shown.
    bool nothingToManage() const { return m_nothingToManage; }

    int rowCount() const;
    int currentRow() const; // -1 without rows

    QGroupBox* Frame1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtProfName = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtFTPSer = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtLoginID = nullptr;
    QLabel* Label6 = nullptr;
    PasswordBox* txtPass = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtIniDir = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdCLose = nullptr;
    RecordNavigator* dat = nullptr;

public Q_SLOTS:
    void cmdUpdateClick();
    void cmdDeleteClick();
    void cmdCLoseClick();

private:
    void createControls();
    void formLoad();
    // (Re)reads the rows of `profile` and shows the first.
    void refresh();

    QStandardItemModel* m_model = nullptr;
    QDataWidgetMapper* m_mapper = nullptr;
    bool m_nothingToManage = false;
};

// Loads the profile manager through its holder and shows it. Without profiles.mdb the load only
// tells the user so and the window is unloaded at once; the caller goes on without further message.
void showProfileManager(FormHolder<frmManage>& holder, bool modal);
