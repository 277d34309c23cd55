/*
 * Builds the local photos window in twips and hands its drive box, directory box, hidden file box
 * and list to a LocalPane, which fills and navigates the list. Double clicks and the list keys
 * open directories through the pane and send photo paths to the main window through the link. The
 * window moves to the main window's right edge when DoFormPLacement runs, and the list is sized to
 * the window on every resize.
 */
#include "transfer/frmLocPic.h"

#include "platform/CommandIcons.h"
#include "platform/DirListBox.h"
#include "platform/DriveListBox.h"
#include "platform/ErrorReport.h"
#include "platform/FileListBox.h"
#include "platform/FormControls.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/WindowKeys.h"
#include "remote/MainWindowLink.h"
#include "transfer/LocalPane.h"

#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

namespace {
const QString kModule = QStringLiteral("frmLocPic");

// Only the last three characters count, in any letter case: "a.jpeg" is not shown, while "xjpg"
// with no dot is.
bool isShownPhoto(const QString& name) {
    const QString last = name.right(3).toUpper();
    return last == QLatin1String("JPG") || last == QLatin1String("BMP") || last == QLatin1String("GIF");
}
} // namespace

frmLocPic::frmLocPic(QWidget* mainWindow, MainWindowLink& link)
    : QWidget(mainWindow, Qt::Tool), m_main(mainWindow), m_link(link) {
    setObjectName(kModule);
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(commandIcon(CommandIcon::Drive));
    lblLoc = named(new QLabel(QStringLiteral("Local Computer"), this), "lblLoc");
    QFont bold = lblLoc->font();
    bold.setBold(true);
    lblLoc->setFont(bold);
    dr = named(new DriveListBox(this), "dr");
    cmdUp = named(new QToolButton(this), "cmdUp");
    cmdUp->setIcon(commandIcon(CommandIcon::UpOneDir));
    Dir1 = named(new DirListBox(this), "Dir1");
    File1 = named(new FileListBox(this), "File1");
    File1->hide();
    lvLoc = named(new QTreeWidget(this), "lvLoc");
    lvLoc->setRootIsDecorated(false);
    lvLoc->setAllColumnsShowFocus(true);

    placeTwips(lblLoc, 0, 0, 3000, 255);
    placeTwips(dr, 45, 285, 3465, 315);
    placeTwips(cmdUp, 3570, 300, 330, 315);
    placeTwips(Dir1, 45, 615, 3840, 1215);
    placeTwips(lvLoc, 15, 1905, 3900, 3150);
    resize(Twips::toPixelsX(3975), Twips::toPixelsY(6480));

    pane = new LocalPane(lvLoc, dr, Dir1, File1, LocalPane::Columns::NameSizeType, this);
    connect(cmdUp, &QToolButton::clicked, this,
            [this] { guarded(kModule, QStringLiteral("cmdUp_Click"), [this] { pane->goUp(); }); });
    connect(lvLoc, &QTreeWidget::itemDoubleClicked, this, &frmLocPic::lvLocDblClick);
    // This list has no delete key, so remove is left empty.
    WindowKeys::onListKeys(lvLoc, {.open = [this] { lvLocDblClick(lvLoc->currentItem()); },
                                   .up = [this] { cmdUp->click(); },
                                   .remove = {},
                                   .refresh = [this] { pane->DoFIllLV(); }});
    pane->start();
    DoFormPLacement();
    TextFit::fitWindow(this);
}

frmLocPic::~frmLocPic() {
    cutOwnConnections(this);
}

void frmLocPic::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Errors of the resize are ignored: a window too small for the list keeps the list as it was.
    const double width = Twips::fromPixelsX(this->width()) - 100;
    // A window 3975 by 6480 twips gives a list 3875 by 4080 twips, with its top kept at 1905.
    const double height = Twips::fromPixelsY(this->height()) - 2400;
    if (width > 0 && height > 0)
        lvLoc->resize(Twips::toPixelsX(width), Twips::toPixelsY(height));
}

void frmLocPic::DoFormPLacement() {
    guarded(kModule, QStringLiteral("DoFormPLacement"), [this] {
        const QRect main = m_main->frameGeometry();
        move(main.x() + main.width(), main.y());
        // Only the height follows the main window, and it is the main window's inner height, not
        // its frame's; the width stays as built.
        resize(width(), m_main->height());
    });
}

void frmLocPic::lvLocDblClick(QTreeWidgetItem* item) {
    guarded(kModule, QStringLiteral("lvLoc_DblClick"), [this, item] {
        // A double click with no item, such as the open key on a list with no current item, does
        // nothing.
        if (!item)
            return;
        if (LocalPane::entryImage(item) == LocalPane::DirectoryImage) {
            pane->enterDirectory(item);
            return;
        }
        // Any other file is ignored; the full path of a photo comes from the pane.
        if (isShownPhoto(item->text(0)))
            m_link.showLocalPhoto(pane->entryPath(item));
    });
}
