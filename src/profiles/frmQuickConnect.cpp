/*
 * Runs a dialog that picks a saved profile or takes typed connection data, connects the main
 * window with it, or saves and updates profiles. DoProfileLoad fills the combo box with "#n name"
 * items and keeps m_profiles, where entry n sits at index n - 1. chosenNumber reads n back from
 * the current combo text, and loadedProfile maps it to that entry, so the item text and the list
 * must come from the same load. Connect hands the field values to the main window's DoHeaderGrab.
 * Save and Update write through ProfileStore and then reload the list. A help text is opened by
 * clicking a link-style label and closed by moving the mouse over the bare window, which also
 * changes the window's fixed height.
 */
#include "profiles/frmQuickConnect.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/FormControls.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "profiles/PasswordBox.h"
#include "profiles/WindowShowing.h"
#include "profiles/frmManage.h"
#include "remote/MainWindowLink.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {
const QString kModule = QStringLiteral("frmQuickConnect");
const QString kNoProfiles = QStringLiteral("No Profiles Saved");
constexpr double kWidthTwips = 6435;

const QString kInstructions = QStringLiteral(
    "This dialog box will enable you to either save profiles to servers you use often, or simply quickly "
    "connect "
    "to a server.\n"
    "1) Enter the server address, either a numeric address (for example 192.0.2.10) or a domain with FTP "
    "service "
    "(for example ftp.example.com).\n"
    "2) Enter your login in ID and pasword for the server.\n"
    "3) You may wish to add an initial remote directory so that you dont have to navigate there every time "
    "you "
    "connect. This is optional.\n"
    "4) After completing the above you may wish to save the profile, simply click 'Save Profile' and you "
    "will br "
    "prompted for a profilename to save the information under.\n"
    "5) If you have entered incorrect information just change any information and click 'Update Profile'\n"
    "6) You can manage, delete profiles via the 'Manage Profile' button.");

} // namespace

frmQuickConnect::frmQuickConnect(MainWindowLink& mainWindow, QWidget* parent)
    : FormDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_main(mainWindow), m_manage([this] { return new frmManage(this); }) {
    setObjectName(QStringLiteral("frmQuickConnect"));
    setWindowTitle(QStringLiteral("Quick Connect"));
    // Mouse tracking makes mouseMoveEvent arrive with no button held, and that event is what
    // closes the help text.
    setMouseTracking(true);
    createControls();
    // formLoad runs after createControls because it resizes the window and fills cboProfiles, both
    // of which need the controls.
    formLoad();
    TextFit::fitWindow(this);
}

frmQuickConnect::~frmQuickConnect() {
    cutOwnConnections(this);
}

void frmQuickConnect::createControls() {
    Label3 = named(new QLabel(QStringLiteral("Profiles"), this), "Label3");
    cboProfiles = named(new QComboBox(this), "cboProfiles");
    Frame1 = named(new QGroupBox(QStringLiteral("Connect to"), this), "Frame1");
    Label1 = named(new QLabel(QStringLiteral("Server Address"), Frame1), "Label1");
    txtDefFTPSer = named(new QLineEdit(Frame1), "txtDefFTPSer");
    Label2 = named(new QLabel(QStringLiteral("Login ID"), Frame1), "Label2");
    txtLogID = named(new QLineEdit(Frame1), "txtLogID");
    Label6 = named(new QLabel(QStringLiteral("Pass"), Frame1), "Label6");
    txtPass = named(new PasswordBox(Frame1), "txtPass");
    txtPass->setWarnWhenEmpty(true);
    Label4 = named(new QLabel(QStringLiteral("Initial remote dir"), Frame1), "Label4");
    txtInitDir = named(new QLineEdit(Frame1), "txtInitDir");
    cmdConnect = named(new QPushButton(QStringLiteral("Connect"), this), "cmdConnect");
    cmdSaveProf = named(new QPushButton(QStringLiteral("Save Profile"), this), "cmdSaveProf");
    cmdUpdateProfile = named(new QPushButton(QStringLiteral("Update Profile"), this), "cmdUpdateProfile");
    cmdManage = named(new QPushButton(QStringLiteral("Manage Profiles"), this), "cmdManage");

    lblWHat = named(new QLabel(QStringLiteral("What do I do?"), this), "lblWHat");
    QFont linkFont = lblWHat->font();
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    lblWHat->setFont(linkFont);
    QPalette linkPalette = lblWHat->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    lblWHat->setPalette(linkPalette);
    lblWHat->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so clicks on the link label reach this dialog's eventFilter
    // instead.
    lblWHat->installEventFilter(this);

    lblInstruct = named(new QLabel(kInstructions, this), "lblInstruct");
    lblInstruct->setWordWrap(true);
    lblInstruct->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The instructions start hidden; showHelp swaps them with lblWHat, which occupies the same top
    // position.
    lblInstruct->hide();

    placeTwips(Label3, 120, 150, 900, 255);
    placeTwips(cboProfiles, 1080, 90, 3480, 330);
    placeTwips(Frame1, 120, 510, 4440, 2280);
    // The rows are 480 twips apart, and each label sits 30 twips below its box to line up with the
    // taller box.
    const double rows[] = {330, 810, 1290, 1770};
    QLabel* labels[] = {Label1, Label2, Label6, Label4};
    QLineEdit* boxes[] = {txtDefFTPSer, txtLogID, txtPass, txtInitDir};
    for (int i = 0; i < 4; ++i) {
        placeTwips(labels[i], 120, rows[i] + 30, 1500, 255);
        placeTwips(boxes[i], 1680, rows[i], 2640, 330);
    }
    QPushButton* buttons[] = {cmdConnect, cmdSaveProf, cmdUpdateProfile, cmdManage};
    for (int i = 0; i < 4; ++i)
        placeTwips(buttons[i], 4680, 90 + i * 480, 1635, 390);
    placeTwips(lblWHat, 120, 3030, 2400, 285);
    // The height is 7005 - 3150 = 3855, so the text runs from 3030 to 6885 and leaves a 120-twip
    // margin at the bottom of the tall window.
    placeTwips(lblInstruct, 120, 3030, kWidthTwips - 240, HeightWithHelpTwips - 3150);

    // The window starts at the short height; showHelp later switches between HeightTwips and
    // HeightWithHelpTwips.
    setFixedSize(Twips::toPixelsX(kWidthTwips), Twips::toPixelsY(HeightTwips));

    // activated fires only when the user chooses an item, even the same item again, and not on
    // setCurrentIndex. Because of this, the selection set in code by DoProfileLoad and Update does
    // not refill the fields.
    connect(cboProfiles, &QComboBox::activated, this, &frmQuickConnect::cboProfilesClick);
    connect(cmdConnect, &QPushButton::clicked, this, &frmQuickConnect::cmdConnectClick);
    connect(cmdSaveProf, &QPushButton::clicked, this, &frmQuickConnect::cmdSaveProfClick);
    connect(cmdUpdateProfile, &QPushButton::clicked, this, &frmQuickConnect::cmdUpdateProfileClick);
    connect(cmdManage, &QPushButton::clicked, this, &frmQuickConnect::cmdManageClick);
}

void frmQuickConnect::formLoad() {
    guarded(kModule, QStringLiteral("Form_Load"), [this] {
        showHelp(false);
        DoProfileLoad();
    });
}

void frmQuickConnect::DoProfileLoad() {
    guarded(kModule, QStringLiteral("DoProfileLoad"), [this] {
        // The combo box and the list are cleared together, so item numbers never point into a
        // stale list.
        cboProfiles->clear();
        m_profiles.clear();
        // No file yet (none saved, or the manager found none): say so rather than fail to open it.
        if (!ProfileStore::fileExists()) {
            // m_profiles stays empty on this path, so cboProfilesClick ignores a choice of this
            // placeholder item.
            cboProfiles->addItem(kNoProfiles);
            cboProfiles->setCurrentIndex(0);
            return;
        }
        m_profiles = ProfileStore::load();
        // Each item is numbered with its position plus one, so gaps stay visible. For example,
        // with rows 1 and 3 holding a server and row 2 without one, the items are "#1 A" and "#3
        // C", and entry 2 stays in the list as an empty profile.
        for (size_t i = 0; i < m_profiles.size(); ++i) {
            Profile& entry = m_profiles[i];
            // A row without a server takes its number but no item, and stays empty in the list.
            if (entry.server.isEmpty()) {
                entry = Profile{};
                continue;
            }
            cboProfiles->addItem(QStringLiteral("#") + QString::number(i + 1) + QStringLiteral(" ") +
                                 entry.name);
        }
        // No item is selected after a load, so currentText is empty until the user picks a
        // profile.
        cboProfiles->setCurrentIndex(-1);
    });
}

Profile frmQuickConnect::loadedProfile(int n) const {
    // n comes from chosenNumber, which gives 0 for text without a number, so 0 and any number past
    // the list both give an empty profile.
    if (n < 1 || n > int(m_profiles.size()))
        return {};
    return m_profiles[size_t(n - 1)];
}

// The number sits between the '#' and the first blank, so a name may contain spaces. For "#3 Work
// FTP", '#' is at 0 and the blank at 2; mid(1, 2) gives "3 ", which trims to 3. The "No Profiles
// Saved" text has no '#' and gives 0.
int frmQuickConnect::chosenNumber() const {
    const QString text = cboProfiles->currentText();
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (hash < 0 || blank < 0)
        return 0;
    bool numeric = false;
    const int n = text.mid(hash + 1, blank).trimmed().toInt(&numeric);
    return numeric ? n : 0;
}

void frmQuickConnect::chooseProfile(int n) {
    const Profile entry = loadedProfile(n);
    // An entry with rowId 0 leaves the fields and the title as they are.
    if (entry.rowId == 0)
        return;
    txtDefFTPSer->setText(entry.server);
    txtInitDir->setText(entry.initDir);
    txtLogID->setText(entry.login);
    txtPass->setPassword(entry.password);
    setWindowTitle(QStringLiteral("Connect to ") + entry.name);
}

void frmQuickConnect::cboProfilesClick() {
    guarded(kModule, QStringLiteral("cboProfiles_Click"), [this] {
        // An empty text means no item is selected, as after DoProfileLoad; an empty list means
        // only the placeholder is shown.
        if (cboProfiles->currentText().isEmpty() || m_profiles.empty())
            return;
        chooseProfile(chosenNumber());
    });
}

// This slot is not wrapped in guarded, because it needs its own catch to give a connection failure
// a short message.
void frmQuickConnect::cmdConnectClick() {
    if (txtDefFTPSer->text().isEmpty())
        return;
    // The block applies only while the password box is empty, so typing the password again lets
    // the connection go ahead.
    if (txtPass->password().isEmpty() && loadedProfile(chosenNumber()).passwordUnreadable) {
        msgBox(QStringLiteral("The stored password of this profile can no longer be read. Type the "
                              "password again, then connect (and update the profile to keep it)."),
               MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    try {
        // The dialog is hidden before DoHeaderGrab runs and closed only after it returns.
        hide();
        QString host = txtDefFTPSer->text();
        QString login = txtLogID->text();
        QString pass = txtPass->password();
        QString dir = txtInitDir->text();
        QString useDefault = QStringLiteral("no");
        m_main.DoHeaderGrab(host, login, pass, dir, useDefault);
        close();
    } catch (...) {
        // A CannotConnect error gets the short message about the username and password; any other
        // error is reported with this module and routine name, as guarded does.
        const AppError error = toAppError(std::current_exception());
        if (error.number() == ErrorNumber::CannotConnect)
            msgBox(QStringLiteral("Could not connect make sure your username and password are correct."));
        else
            reportError(error, kModule, QStringLiteral("cmdConnect_Click"));
    }
}

void frmQuickConnect::cmdSaveProfClick() {
    guarded(kModule, QStringLiteral("cmdSaveProf_Click"), [this] {
        // The file is made to exist before the name is asked for, so it exists even when the user
        // then types Exit. Whether it was just created is passed on to insertCreating.
        const bool created = ProfileStore::ensureFile();
        const std::optional<QString> answer =
            dialogs().input(QStringLiteral("Enter a name for this profile, or 'Exit' to cancel"),
                            QStringLiteral("Save Profile"), QStringLiteral("Exit"), this);
        // Cancelling the input box answers with an empty name, which is a name like any other.
        const QString name = answer.value_or(QString());
        // The comparison is exact and case-sensitive, and the box starts with "Exit", so accepting
        // the box unchanged cancels, while "exit" is saved as a name.
        if (name == QLatin1String("Exit"))
            return;
        Profile profile;
        profile.login = txtLogID->text();
        profile.password = txtPass->password();
        profile.server = txtDefFTPSer->text();
        profile.initDir = txtInitDir->text();
        profile.name = name;
        ProfileStore::insertCreating(profile, created);

        // The fields are cleared and the list is reloaded, so the new profile appears as an item
        // but is not selected.
        txtDefFTPSer->clear();
        txtInitDir->clear();
        txtPass->setPassword(QString());
        txtLogID->clear();
        DoProfileLoad();
    });
}

void frmQuickConnect::cmdUpdateProfileClick() {
    guarded(kModule, QStringLiteral("cmdUpdateProfile_Click"), [this] {
        const QString chosen = cboProfiles->currentText();
        // Typed data with no chosen profile, or the placeholder item, has no row to update.
        if (chosen.isEmpty() || chosen == kNoProfiles)
            return;
        const int n = chosenNumber();
        Profile profile = loadedProfile(n);
        if (profile.rowId == 0)
            return;
        // The profile keeps its rowId and name from the load, and only the four connection fields
        // are replaced below.
        if (msgBox(QStringLiteral("Are you sure you want to update ") + chosen + QStringLiteral("?"),
                   MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Please verify ..."),
                   this) != MsgAnswer::Yes)
            return;
        // Only the chosen row changes, whatever other profiles share its server or its name.
        profile.login = txtLogID->text();
        profile.password = txtPass->password();
        profile.server = txtDefFTPSer->text();
        profile.initDir = txtInitDir->text();
        ProfileStore::updateConnection(profile);
        msgBox(QStringLiteral("Profile updated."), MsgButtons::Ok, MsgIcon::Information, {}, this);

        // Choosing the profile again shows what was just stored.
        DoProfileLoad();
        // The item text is rebuilt from the unchanged name and number, so findText normally finds
        // it again. If the server was emptied, the row gets no item on reload, findText returns
        // -1, and nothing is selected.
        cboProfiles->setCurrentIndex(cboProfiles->findText(chosen, Qt::MatchExactly));
    });
}

void frmQuickConnect::cmdManageClick() {
    guarded(kModule, QStringLiteral("cmdManage_Click"), [this] {
        hide();
        // The list is reloaded after the manager, because profiles may have been renamed, deleted
        // or the file removed there.
        showProfileManager(m_manage, true);
        DoProfileLoad();
        showWindow(this, false);
    });
}

void frmQuickConnect::showHelp(bool shown) {
    // For example, showHelp(true) sets the height to 7005 twips, hides the link label and shows
    // the instructions in its place; false reverses all three.
    setFixedHeight(Twips::toPixelsY(shown ? HeightWithHelpTwips : HeightTwips));
    lblWHat->setVisible(!shown);
    lblInstruct->setVisible(shown);
}

bool frmQuickConnect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblWHat && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        showHelp(true);
        // Returning true consumes the release, so the label does no further handling of it.
        return true;
    }
    return FormDialog::eventFilter(watched, event);
}

void frmQuickConnect::mouseMoveEvent(QMouseEvent* event) {
    // Only the window's own surface, not a control on it.
    if (lblInstruct->isVisible() && !childAt(event->position().toPoint()))
        showHelp(false);
    FormDialog::mouseMoveEvent(event);
}
