/*
 * Runs an options dialog that edits the default server's address, login, password and initial
 * remote directory, plus a connection timeout and remote port shared by all servers, all kept in
 * the settings store. The constructor builds and places the controls, centres the window on the
 * primary screen, then loads the stored values through GetRegSettings. Edits to the timeout and
 * port boxes are checked as they are typed. OK writes the default server and the two numbers, then
 * closes; Apply writes only the default server; Cancel closes without writing. The password is
 * wrapped with protectSecret when stored and unwrapped with unprotectSecret when loaded.
 */
#include "profiles/frmOptions.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/FormControls.h"
#include "platform/OptionValues.h"
#include "platform/SecretProtection.h"
#include "platform/Settings.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/WindowKeys.h"
#include "profiles/PasswordBox.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <cmath>

namespace {
// Passed to every guarded call, so a reported error names this dialog along with the routine.
const QString kModule = QStringLiteral("frmOptions");
// The size is given in twips and turned into pixels only at setFixedSize, so the layout numbers
// below all share that unit.
constexpr double kWidthTwips = 3750;
constexpr double kHeightTwips = 4590;

} // namespace

frmOptions::frmOptions(QWidget* parent)
    : FormDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    createControls();
    // The dialog already has its fixed size from createControls, so width() and height() are final
    // here. For example, a 250-pixel-wide dialog on a 1920-pixel screen starting at x 0 gets x =
    // (1920 - 250) / 2 = 835.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // The textChanged connections already exist at this point, and setText emits textChanged, so
    // the loaded timeout and port pass through the same checks as typed input.
    GetRegSettings();
    TextFit::fitWindow(this);
}

frmOptions::~frmOptions() {
    cutOwnConnections(this);
}

void frmOptions::createControls() {
    Frame1 = named(new QGroupBox(QStringLiteral("Default Server to Connect To"), this), "Frame1");
    Label1 = named(new QLabel(QStringLiteral("Server Address"), Frame1), "Label1");
    txtDefFTPSer = named(new QLineEdit(Frame1), "txtDefFTPSer");
    Label2 = named(new QLabel(QStringLiteral("Login ID"), Frame1), "Label2");
    txtLogID = named(new QLineEdit(Frame1), "txtLogID");
    Label3 = named(new QLabel(QStringLiteral("Password"), Frame1), "Label3");
    txtPass = named(new PasswordBox(Frame1), "txtPass");
    Label4 = named(new QLabel(QStringLiteral("Initial remote dir"), Frame1), "Label4");
    txtInitDir = named(new QLineEdit(Frame1), "txtInitDir");
    Label5 = named(new QLabel(QStringLiteral("Properties below apply to all servers: "), this), "Label5");
    Label6 = named(new QLabel(QStringLiteral("FTP Connection Timeout"), this), "Label6");
    txtTimeout = named(new QLineEdit(this), "txtTimeout");
    txtTimeout->setToolTip(
        QStringLiteral("Sets the time in seconds how long to wait for a remote server to respond."));
    Label7 = named(new QLabel(QStringLiteral("FTP Remote Port"), this), "Label7");
    txtRemPort = named(new QLineEdit(this), "txtRemPort");
    txtRemPort->setToolTip(QStringLiteral("Please do not change unless you are sure."));
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    cmdApply = named(new QPushButton(QStringLiteral("Apply"), this), "cmdApply");
    // With autoDefault off, giving one of these buttons focus does not make it the default button.
    for (QPushButton* button : {cmdOK, cmdCancel, cmdApply})
        button->setAutoDefault(false);

    placeTwips(Frame1, 120, 60, kWidthTwips - 240, 2220);
    QLabel* labels[] = {Label1, Label2, Label3, Label4};
    QLineEdit* boxes[] = {txtDefFTPSer, txtLogID, txtPass, txtInitDir};
    for (int i = 0; i < 4; ++i) {
        // The rows are 450 twips apart, at 330, 780, 1230 and 1680. Each label sits 30 twips lower
        // so that its 255-twip height lines up with the 330-twip box beside it, and the last box
        // ends at 2010, inside the frame's 2220.
        const double top = 330 + i * 450;
        placeTwips(labels[i], 120, top + 30, 1680, 255);
        placeTwips(boxes[i], 1830, top, 1560, 330);
    }
    placeTwips(Label5, 120, 2400, kWidthTwips - 240, 255);
    placeTwips(Label6, 120, 2790, 2160, 255);
    placeTwips(txtTimeout, 2340, 2760, 1290, 330);
    placeTwips(Label7, 120, 3240, 2160, 255);
    placeTwips(txtRemPort, 2340, 3210, 1290, 330);
    QPushButton* buttons[] = {cmdOK, cmdCancel, cmdApply};
    // The three buttons start at 120, 1320 and 2520 twips, each 1110 wide, which leaves a 90-twip
    // gap between them.
    for (int i = 0; i < 3; ++i)
        placeTwips(buttons[i], 120 + i * 1200, 3900, 1110, 390);
    setFixedSize(Twips::toPixelsX(kWidthTwips), Twips::toPixelsY(kHeightTwips));

    connect(txtTimeout, &QLineEdit::textChanged, this, &frmOptions::txtTimeoutChange);
    connect(txtRemPort, &QLineEdit::textChanged, this, &frmOptions::txtRemPortChange);
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancelClick);
    connect(cmdApply, &QPushButton::clicked, this, &frmOptions::cmdApplyClick);
    WindowKeys::onEscape(this, cmdCancel);
}

void frmOptions::GetRegSettings() {
    guarded(kModule, QStringLiteral("GetRegSettings"), [this] {
        txtDefFTPSer->setText(Settings::Keys::DefServer.read());
        // This is the reverse of the protectSecret call in storeDefaultServer, so the box always
        // holds the readable password.
        txtPass->setPassword(unprotectSecret(Settings::Keys::DefPass.read()));
        txtLogID->setText(Settings::Keys::DefLogin.read());
        txtInitDir->setText(Settings::Keys::DefInitDir.read());
        // The stored timeout text is converted by OptionValues::toTimeout and shown as a whole
        // number. The port shown comes from OptionValues::storedPort rather than a direct read of
        // DefRemPort.
        txtTimeout->setText(QString::number(OptionValues::toTimeout(Settings::Keys::DefTimeOut.read())));
        txtRemPort->setText(QString::number(OptionValues::storedPort()));
    });
}

void frmOptions::txtTimeoutChange() {
    guarded(kModule, QStringLiteral("txtTimeout_Change"), [this] {
        const QString text = txtTimeout->text();
        // This runs on every change, so each keystroke that leaves non-numeric text shows the
        // message. The text is left as typed, and focus goes back to the box.
        if (!OptionValues::isNumeric(text)) {
            msgBox(QStringLiteral("Timeout value must be numeric"), MsgButtons::Ok, MsgIcon::None, {}, this);
            txtTimeout->setFocus();
            return;
        }
        // The value is rounded to the nearest whole number before the comparison, so 60.4 passes
        // without a message while 60.6 rounds to 61 and shows the message.
        if (std::nearbyint(OptionValues::number(text)) > 60)
            msgBox(QStringLiteral("Timeout values of over 60 seconds are allowed, but not recommended."),
                   MsgButtons::Ok, MsgIcon::None, {}, this);
    });
}

void frmOptions::txtRemPortChange() {
    guarded(kModule, QStringLiteral("txtRemPort_Change"), [this] {
        if (!OptionValues::isNumeric(txtRemPort->text())) {
            msgBox(QStringLiteral("Remote Port must be numeric"), MsgButtons::Ok, MsgIcon::None, {}, this);
            txtRemPort->setFocus();
        }
    });
}

void frmOptions::storeDefaultServer() {
    Settings::Keys::DefServer.write(txtDefFTPSer->text());
    Settings::Keys::DefPass.write(protectSecret(txtPass->password()));
    Settings::Keys::DefLogin.write(txtLogID->text());
    Settings::Keys::DefInitDir.write(txtInitDir->text());
    // A saved default server is what "Default Connect" connects to: saving one switches it on,
    // saving none switches it off.
    Settings::Keys::ConnectOnDefault.write(txtDefFTPSer->text().isEmpty() ? QString()
                                                                          : QStringLiteral("Yes"));
}

void frmOptions::cmdOKClick() {
    guarded(kModule, QStringLiteral("cmdOK_Click"), [this] {
        // The default-server keys are written before either number is converted, so they are
        // already stored if a conversion leaves the lambda early.
        storeDefaultServer();
        // Both convert before either is stored: a bad one stores neither.
        const int timeout = OptionValues::toTimeout(txtTimeout->text());
        const int port = OptionValues::toPort(txtRemPort->text());
        Settings::Keys::DefTimeOut.write(QString::number(timeout));
        Settings::Keys::DefRemPort.write(QString::number(port));
        // Closing is the last step, so the dialog stays open whenever an earlier step leaves the
        // lambda by an exception.
        close();
    });
}

void frmOptions::cmdApplyClick() {
    // Apply writes only the default-server keys; the timeout and port are stored by OK alone.
    guarded(kModule, QStringLiteral("cmdApply_Click"), [this] { storeDefaultServer(); });
}

void frmOptions::cmdCancelClick() {
    // Nothing is written here, and values already written by Apply stay stored.
    close();
}
