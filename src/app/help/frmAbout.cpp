/*
 * Builds the About box as a fixed-size dialog with a white background. The controls are created
 * and placed in twips, then the window's size is set from its twip dimensions and TextFit adjusts
 * the window to its text. OK closes the box. System Info starts the first tool, from a
 * semicolon-separated setting, that is found on PATH.
 */
#include "app/help/frmAbout.h"

#include "app/mainwindow/MainCaption.h"
#include "platform/Dialogs.h"
#include "platform/FormControls.h"
#include "platform/Launcher.h"
#include "platform/OptionValues.h"
#include "platform/Settings.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

namespace {
// The dialog's size in twips, converted to pixels at construction. Every placement in
// createControls fits inside it: Line1, for example, ends at 225 + 7260 = 7485 twips.
constexpr double kWidthTwips = 7680;
constexpr double kHeightTwips = 4320;

QLabel* plainLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = named(new QLabel(text, parent), name);
    // Addresses come from the settings: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QFrame* line(QWidget* parent, const char* name) {
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}
} // namespace

frmAbout::frmAbout(QWidget* parent)
    : FormDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAbout"));
    // Each step of the load is independent; none can fail in a way that needs a report.
    setWindowTitle(QStringLiteral("About ") + appTitle());
    // The icon is set before createControls because picIcon draws windowIcon(). Without a parent,
    // windowIcon() falls back to the application's icon.
    if (parent)
        setWindowIcon(parent->windowIcon());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // The controls must exist before setFixedSize and fitWindow, so that both act on a window that
    // already holds its labels.
    createControls();
    setFixedSize(Twips::toPixelsX(kWidthTwips), Twips::toPixelsY(kHeightTwips));
    TextFit::fitWindow(this);
}

frmAbout::~frmAbout() {
    cutOwnConnections(this);
}

void frmAbout::createControls() {
    picIcon = named(new QLabel(this), "picIcon");
    picIcon->setPixmap(windowIcon().pixmap(32, 32));
    lblTitle = plainLabel(this, "lblTitle", appTitle());
    QFont titleFont = lblTitle->font();
    // The title is 1.6 times the inherited point size; for example, 9 pt becomes 14.4 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = plainLabel(this, "lblVersion", QStringLiteral("Version ") + versionText());

    lblDescription = plainLabel(this, "lblDescription", QStringLiteral("Corvala"));
    QFont description(QStringLiteral("MS Sans Serif"));
    description.setPointSizeF(13.5);
    description.setBold(true);
    description.setItalic(true);
    lblDescription->setFont(description);
    // Only this label's own palette changes, so the dark blue does not reach the other controls.
    QPalette darkBlue = lblDescription->palette();
    darkBlue.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblDescription->setPalette(darkBlue);

    Label1 = plainLabel(
        this, "Label1",
        QStringLiteral("Corvala keeps the photos of your auction items in order: browse your FTP web "
                       "server, transfer files, catalogue every photo on the server and find it again "
                       "later, and view the photos on your own disk. Questions and suggestions are "
                       "welcome by e-mail at ") +
            OptionValues::supportEmail() + QStringLiteral("; news and updates are at ") +
            Settings::Keys::WebSite.read() + QLatin1Char('.'));
    lblDisclaimer = plainLabel(this, "lblDisclaimer",
                               QStringLiteral("Notice: Corvala is commercial software, protected by "
                                              "copyright law. It may be used only under the terms of "
                                              "its licence; copying or passing it on without "
                                              "permission is not allowed."));
    Line1 = line(this, "Line1");
    Line2 = line(this, "Line2");

    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    // OK is the default button; turning off auto-default on cmdSysInfo keeps Enter from starting a
    // tool when that button has focus.
    cmdOK->setDefault(true);
    cmdSysInfo = named(new QPushButton(QStringLiteral("&System Info..."), this), "cmdSysInfo");
    cmdSysInfo->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    // The buttons sit beside the disclaimer: its right edge is at 255 + 5640 = 5895 twips, and the
    // buttons start at 6060.
    placeTwips(picIcon, 240, 240, 540, 540);
    placeTwips(lblTitle, 1050, 200, 6360, 480);
    placeTwips(lblVersion, 1050, 700, 6360, 255);
    placeTwips(lblDescription, 1050, 1020, 6360, 390);
    placeTwips(Label1, 1050, 1440, 6360, 1170);
    placeTwips(Line1, 225, 2700, 7260, 30);
    placeTwips(lblDisclaimer, 255, 2850, 5640, 1170);
    placeTwips(Line2, 225, 4080, 7260, 30);
    placeTwips(cmdOK, 6060, 2850, 1380, 375);
    placeTwips(cmdSysInfo, 6060, 3330, 1380, 375);
}

void frmAbout::StartSysInfo() {
    // Errors of the start are ignored; only "no tool at all" is told.
    const QStringList tools = Settings::Keys::SysInfoTools.read().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& tool : tools) {
        const QString path = QStandardPaths::findExecutable(tool.trimmed());
        if (!path.isEmpty()) {
            // The first name found wins, and the result of starting it is not checked. The message
            // appears only when no name is found, which includes an empty setting.
            launcher().startDetached(path, {});
            return;
        }
    }
    msgBox(QStringLiteral("System Information Is Unavailable At This Time"), MsgButtons::Ok, MsgIcon::None,
           QString(), this);
}
