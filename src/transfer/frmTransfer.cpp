/*
 * Builds the transfer window and ties its controls to a LocalPane, to a RemotePane on the window's
 * own Inet control, and to TransferOperations, which runs the file operations behind the menus,
 * keys and double clicks. Form_Load starts the window once: it loads the list options and geometry
 * from the settings, then opens the remote side with the main window's connection details. Layout
 * is worked out in twips from the form's size and the local list's width, which the user drags
 * with the splitter between the lists. Closing goes through closeAfterOperation, then quits the
 * server, saves the settings and emits backToPhotoView.
 */
#include "transfer/frmTransfer.h"

#include "platform/CommandIcons.h"
#include "platform/Dialogs.h"
#include "platform/DirListBox.h"
#include "platform/DriveListBox.h"
#include "platform/ErrorReport.h"
#include "platform/FileListBox.h"
#include "platform/FormControls.h"
#include "platform/Operation.h"
#include "platform/Pacing.h"
#include "platform/Settings.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/WindowKeys.h"
#include "remote/ConnectReport.h"
#include "remote/Inet.h"
#include "remote/MainWindowLink.h"
#include "remote/StateTexts.h"
#include "transfer/ListOptions.h"
#include "transfer/LocalPane.h"
#include "transfer/ProgressPanel.h"
#include "transfer/RemotePane.h"
#include "transfer/TransferConnections.h"
#include "transfer/TransferOperations.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <iterator>

namespace {
const QString kModule = QStringLiteral("frmTransfer");
// In twips; layoutControls pins the status bar to the form's bottom edge at this height.
constexpr double kStatusBarHeight = 375;
// Below this the layout rules would compute negative sizes.
constexpr double kMinWidth = 4500;
constexpr double kMinHeight = 3600;

// A stored geometry value; one that is not a number gives the default.
double readTwips(const Settings::Key& key, double fallback) {
    bool ok = false;
    const double value = key.read().trimmed().toDouble(&ok);
    return ok ? value : fallback;
}

// Makes a blue, underlined, bold label with a hand cursor, and eventFilter takes its clicks.
// adjustSize fixes its width at once, which layoutControls needs to set lblBack beside
// lblCustomize.
QLabel* linkLabel(QWidget* parent, const QString& text, const char* name) {
    auto* label = named(new QLabel(text, parent), name);
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(colours);
    label->setCursor(Qt::PointingHandCursor);
    label->adjustSize();
    return label;
}

QLabel* boldLabel(QWidget* parent, const QString& text, const char* name) {
    auto* label = named(new QLabel(text, parent), name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The list options in the order they are read, with their keys.
struct OptionKey {
    ListOptions::Option option;
    const Settings::Key& key;
    bool numeric; // hot tracking is read as a number, the others as booleans
};

// Any number counts, zero as false and anything else as true, so "0" is off and "-1" or "2.5" is
// on. Text is accepted only for a boolean key, and only as true or false in any letter case.
// Anything else, empty text included, throws TypeMismatch.
bool readOption(const OptionKey& entry) {
    const QString text = entry.key.read().trimmed();
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return number != 0;
    if (entry.numeric)
        throw AppError(ErrorNumber::TypeMismatch);
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw AppError(ErrorNumber::TypeMismatch);
}

// Runs one step that ignores its own errors.
template <typename Step> void ignoringErrors(Step&& step) {
    // Every exception is swallowed, AppError and others alike, so the caller goes on with its next
    // step.
    try {
        step();
    } catch (...) {
    }
}
} // namespace

// The order matters: the panes take the controls made in createControls, TransferOperations takes
// both panes and the progress panel, and wire connects to all of them. The local pane is started,
// and the remote side opened, only in Form_Load.
frmTransfer::frmTransfer(MainWindowLink& mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Window), m_main(mainWindow), m_inet(new Inet(this)) {
    setObjectName(QStringLiteral("frmTransfer"));
    setWindowTitle(QStringLiteral("Transfer Mode"));
    setWindowIcon(commandIcon(CommandIcon::Drive));
    setMinimumSize(Twips::toPixelsX(kMinWidth), Twips::toPixelsY(kMinHeight));
    createControls();
    createMenus();
    m_local = new LocalPane(lvLoc, dr, Dir1, File1, LocalPane::Columns::NameSizeDateType, this);
    m_remote = new RemotePane(lvRem, txtRemDir, lblRemServ, *m_inet, this);
    m_operations = new TransferOperations(this, *m_local, *m_remote, *picXfer, lvLoc, this);
    m_locOptions = new ListOptions(lvLoc);
    m_remOptions = new ListOptions(lvRem);
    wire();
    // The window is 9810 by 7350 twips until DoLoadSettings applies the stored geometry.
    resize(Twips::toPixelsX(9810), Twips::toPixelsY(7350));
    TextFit::fitWindow(this);
}

frmTransfer::~frmTransfer() {
    cutOwnConnections(this);
}

void frmTransfer::createControls() {
    lblLoc = boldLabel(this, QStringLiteral("Local Computer"), "lblLoc");
    lblLoc->adjustSize();
    lblLoc->move(Twips::toPixelsX(45), Twips::toPixelsY(165));
    dr = named(new DriveListBox(this), "dr");
    placeTwips(dr, 90, 450, 3465, 315);
    const QIcon upIcon = commandIcon(CommandIcon::UpOneDir);
    cmdUp0 = named(new QToolButton(this), "cmdUp0");
    cmdUp0->setIcon(upIcon);
    placeTwips(cmdUp0, 3615, 465, 330, 315);
    lvLoc = named(new QTreeWidget(this), "lvLoc");
    placeTwips(lvLoc, 60, 870, 4020, 4335);

    // Left empty here and handed to the RemotePane in the constructor.
    lblRemServ = boldLabel(this, QString(), "lblRemServ");
    placeTwips(lblRemServ, 4365, 150, 5000, 255);
    txtRemDir = named(new QLineEdit(this), "txtRemDir");
    placeTwips(txtRemDir, 4185, 480, 3450, 315);
    cmdUp1 = named(new QToolButton(this), "cmdUp1");
    cmdUp1->setIcon(upIcon);
    placeTwips(cmdUp1, 7665, 525, 315, 315);
    lvRem = named(new QTreeWidget(this), "lvRem");
    placeTwips(lvRem, 4155, 870, 3900, 4335);

    lblCustomize = linkLabel(this, QStringLiteral("Customize"), "lblCustomize");
    lblCustomize->move(Twips::toPixelsX(90), Twips::toPixelsY(6720));
    lblBack = linkLabel(this, QStringLiteral("Back to Photo View"), "lblBack");
    lblBack->move(Twips::toPixelsX(1095), Twips::toPixelsY(6720));

    sbStatusBar = named(new QStatusBar(this), "sbStatusBar");
    sbStatusBar->setSizeGripEnabled(false);
    sbPanel1 = named(new QLabel(sbStatusBar), "sbPanel1");
    sbStatusBar->addWidget(sbPanel1, 1);
    // Status texts go through this PacedLabel over sbPanel1; onStateChanged also reads the text
    // back for the progress panel.
    m_statusText = new PacedLabel(sbPanel1);

    picXfer = new ProgressPanel(this);
    // The bar drawn over the splitter while it is dragged; it is hidden at other times.
    pic3 = named(new QFrame(this), "pic3");
    pic3->setAutoFillBackground(true);
    pic3->setBackgroundRole(QPalette::Light);
    pic3->hide();
    Dir1 = named(new DirListBox(this), "Dir1");
    Dir1->hide();
    File1 = named(new FileListBox(this), "File1");
    File1->hide();
    m_inet->setObjectName(QStringLiteral("Inet1"));
}

void frmTransfer::createMenus() {
    const auto item = [this](QMenu* menu, const char* name, const QString& text) {
        auto* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    mnuLvLocPop = named(new QMenu(this), "mnuLvLocPop");
    mnuLVLocDelete = item(mnuLvLocPop, "mnuLVLocDelete", QStringLiteral("Delete"));
    mnuLvLocPop->addSeparator();
    mnuLVLocUpload = item(mnuLvLocPop, "mnuLVLocUpload", QStringLiteral("Upload"));
    mnuLvLocPop->addSeparator();
    mnuLVLocRename = item(mnuLvLocPop, "mnuLVLocRename", QStringLiteral("Rename"));

    mnuLVRemPop = named(new QMenu(this), "mnuLVRemPop");
    mnuLVRemDelete = item(mnuLVRemPop, "mnuLVRemDelete", QStringLiteral("Delete"));
    mnuLVRemPop->addSeparator();
    mnuLVRemDownload = item(mnuLVRemPop, "mnuLVRemDownload", QStringLiteral("Download"));
    mnuLVRemPop->addSeparator();
    mnuLvRemRename = item(mnuLVRemPop, "mnuLvRemRename", QStringLiteral("Rename"));
    mnuLVRemMakeDir = item(mnuLVRemPop, "mnuLVRemMakeDir", QStringLiteral("Make New Directory"));

    mnuCustomize = named(new QMenu(this), "mnuCustomize");
    mnuFullRowSelect = item(mnuCustomize, "mnuFullRowSelect", QStringLiteral("Full Row Selection"));
    mnuHotTracking = item(mnuCustomize, "mnuHotTracking", QStringLiteral("Hot Tracking"));
    mnuMultiselect = item(mnuCustomize, "mnuMultiselect", QStringLiteral("Mulitselect"));
    mnuHover = item(mnuCustomize, "mnuHover", QStringLiteral("Hover Selection"));
    // The Customize items are checkable so that their marks show which options are on;
    // toggleOption reads the mark.
    for (QAction* action : {mnuFullRowSelect, mnuHotTracking, mnuMultiselect, mnuHover})
        action->setCheckable(true);
    // The keys the lists take (see wire) show in their menus; the lists handle them themselves.
    for (QAction* action : {mnuLVLocDelete, mnuLVRemDelete}) {
        action->setShortcut(QKeySequence(Qt::Key_Delete));
        // WidgetShortcut limits the key to the widget that holds the action, which is the menu, so
        // outside the menu the key only labels the item.
        action->setShortcutContext(Qt::WidgetShortcut);
    }
}

void frmTransfer::wire() {
    connect(cmdUp0, &QToolButton::clicked, this,
            [this] { guarded(kModule, QStringLiteral("cmdUp_Click"), [this] { m_local->goUp(); }); });
    connect(cmdUp1, &QToolButton::clicked, this, [this] { m_remote->goUp(); });
    connect(lvLoc, &QTreeWidget::itemDoubleClicked, this, &frmTransfer::localDoubleClicked);
    connect(lvRem, &QTreeWidget::itemDoubleClicked, this, &frmTransfer::remoteDoubleClicked);
    connect(m_inet, &Inet::StateChanged, this, &frmTransfer::onStateChanged);
    // A file refused on another connection is reported as on the window's own.
    connect(&m_operations->connections(), &TransferConnections::copyStateChanged, this,
            [this](Inet* copy, int state) {
                // Only state 11 of another connection is reported; its other states do nothing
                // here.
                if (state == 11)
                    guarded(kModule, QStringLiteral("Inet1_StateChanged"),
                            [copy] { ConnectReport::reportTransmissionError(*copy); });
            });
    // The panel's Cancel and the Escape key both reach the same cancel.
    connect(picXfer, &ProgressPanel::cancelClicked, m_operations, &TransferOperations::cancel);

    connect(mnuFullRowSelect, &QAction::triggered, this,
            [this] { toggleOption(mnuFullRowSelect, ListOptions::FullRowSelect); });
    connect(mnuHotTracking, &QAction::triggered, this,
            [this] { toggleOption(mnuHotTracking, ListOptions::HotTracking); });
    connect(mnuMultiselect, &QAction::triggered, this,
            [this] { toggleOption(mnuMultiselect, ListOptions::MultiSelect); });
    connect(mnuHover, &QAction::triggered, this,
            [this] { toggleOption(mnuHover, ListOptions::HoverSelection); });

    // Upload goes through the double-click path on the current item. On a directory it opens the
    // directory, with no current item it does nothing, and on anything else it uploads the
    // selection.
    connect(mnuLVLocUpload, &QAction::triggered, this, [this] {
        guarded(kModule, QStringLiteral("mnuLVLocUpload_Click"),
                [this] { localDoubleClicked(lvLoc->currentItem()); });
    });
    connect(mnuLVLocDelete, &QAction::triggered, m_operations, &TransferOperations::DoLvLocDelete);
    connect(mnuLVLocRename, &QAction::triggered, m_operations, &TransferOperations::DoLvLocRename);
    connect(mnuLVRemDelete, &QAction::triggered, m_operations, &TransferOperations::DoLvRemDelete);
    connect(mnuLVRemDownload, &QAction::triggered, m_operations, &TransferOperations::DoLvRemDownload);
    connect(mnuLvRemRename, &QAction::triggered, m_operations, &TransferOperations::DoLvRemRename);
    connect(mnuLVRemMakeDir, &QAction::triggered, m_operations, &TransferOperations::mnuLVRemMakeDir_Click);

    // The key handlers match the menus: open acts as a double click, up clicks the up button,
    // remove deletes the selection, and refresh lists the pane again.
    WindowKeys::onListKeys(lvLoc, {.open = [this] { localDoubleClicked(lvLoc->currentItem()); },
                                   .up = [this] { cmdUp0->click(); },
                                   .remove = [this] { m_operations->DoLvLocDelete(); },
                                   .refresh = [this] { m_local->DoFIllLV(); }});
    WindowKeys::onListKeys(lvRem, {.open = [this] { remoteDoubleClicked(lvRem->currentItem()); },
                                   .up = [this] { cmdUp1->click(); },
                                   .remove = [this] { m_operations->DoLvRemDelete(); },
                                   .refresh = [this] { m_remote->refreshList(); }});
    // Escape cancels a running transfer as the panel's Cancel does, else goes back as the link does.
    WindowKeys::onEscape(this, [this] {
        // Here the panel's visibility is taken to mean that a transfer is running.
        if (picXfer->isVisible())
            m_operations->cancel();
        else
            close();
    });
    WindowKeys::makeKeyboardReachable(lblCustomize, [this] {
        // The keyboard opens the menu at the label's lower left corner, while a mouse click opens
        // it at the pointer.
        mnuCustomize->popup(lblCustomize->mapToGlobal(QPoint(0, lblCustomize->height())));
    });
    WindowKeys::makeKeyboardReachable(lblBack, [this] { close(); });
    // Left pane, right pane, then the links below them.
    const QList<QWidget*> order{dr, cmdUp0, lvLoc, txtRemDir, cmdUp1, lvRem, lblCustomize, lblBack};
    // Each widget passes focus to the next, from the drive box through the local list and the
    // remote line and list to the two links.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // With tracking on the form and on both viewports, moves arrive with no button held, so the
    // sizing pointer shows over the splitter and the list pointers follow the control's state.
    setMouseTracking(true);
    for (QObject* watched :
         {static_cast<QObject*>(lvLoc->viewport()), static_cast<QObject*>(lvRem->viewport()),
          static_cast<QObject*>(lblCustomize), static_cast<QObject*>(lblBack)})
        watched->installEventFilter(this);
    lvLoc->viewport()->setMouseTracking(true);
    lvRem->viewport()->setMouseTracking(true);
}

void frmTransfer::Form_Load() {
    // A later call only brings the window forward, so the panes are started only once.
    if (m_loaded) {
        show();
        raise();
        activateWindow();
        return;
    }
    m_loaded = true;
    guarded(kModule, QStringLiteral("Form_Load"), [this] {
        m_local->start();
        DoLoadSettings();
        show();
        // DoFillLvRem: the main window's host, user, password and port on this window's control.
        Inet& main = m_main.Inet1();
        QString host = main.RemoteHost(), login = main.UserName(), pass = main.Password(), dir, useDefault;
        // If the window is deleted during DoLvRemHeaderGrab, the QPointer turns null and the steps
        // after it are skipped.
        QPointer<frmTransfer> alive(this);
        // The address carries its scheme; what the user trusted on the main control holds here too.
        m_remote->inet().adoptTrustedIdentities(main);
        m_remote->DoLvRemHeaderGrab(host, login, pass, dir, useDefault, main.RemotePort());
        if (!alive)
            return;
        m_remote->showServer();
        setCursor(Qt::ArrowCursor);
        lvLoc->clearSelection();
        lvRem->clearSelection();
    });
}

void frmTransfer::DoFIllLV() {
    m_local->DoFIllLV();
}

void frmTransfer::DoLoadSettings() {
    // Each option is read, set on both lists and marked in its menu on its own, so a bad value
    // leaves only that option and its mark as they were. items follows options index by index.
    const OptionKey options[] = {
        {ListOptions::HotTracking, Settings::Keys::frmTransHotTrk, true},
        {ListOptions::HoverSelection, Settings::Keys::frmTransHov, false},
        {ListOptions::MultiSelect, Settings::Keys::frmTransMulti, false},
        {ListOptions::FullRowSelect, Settings::Keys::frmTransFR, false},
    };
    QAction* const items[] = {mnuHotTracking, mnuHover, mnuMultiselect, mnuFullRowSelect};
    for (int i = 0; i < int(std::size(options)); ++i) {
        ignoringErrors([&] {
            const bool on = readOption(options[i]);
            m_locOptions->set(options[i].option, on);
            m_remOptions->set(options[i].option, on);
            items[i]->setChecked(on);
        });
    }
    // Geometry that is missing or not a number falls back value by value: 1635 and 1410 for left
    // and top, 9930 by 7755 for the size. The local list's default width is half the stored or
    // default width less 50, so 4915 twips for 9930.
    ignoringErrors([this] {
        const double top = readTwips(Settings::Keys::frmtranstop, 1410);
        const double height = readTwips(Settings::Keys::frmtransheight, 7755);
        const double left = readTwips(Settings::Keys::frmtransleft, 1635);
        const double width = readTwips(Settings::Keys::frmtranswidth, 9930);
        move(Twips::toPixelsX(left), Twips::toPixelsY(top));
        resize(Twips::toPixelsX(width), Twips::toPixelsY(height));
        m_lvLocWidth = readTwips(Settings::Keys::frmLVLOCWidth, width / 2 - 50);
    });
    // Lays out for the new size and list width even when a step above failed.
    layoutControls();
}

void frmTransfer::DoSaveSettings() {
    // A minimized window stores no geometry, so the last stored geometry remains; the options are
    // stored either way.
    if (!isMinimized()) {
        ignoringErrors([this] {
            Settings::writeNumber(Settings::ProgramSettings, Settings::Keys::frmtranstop.name,
                                  Twips::fromPixelsY(y()));
            Settings::writeNumber(Settings::ProgramSettings, Settings::Keys::frmtransheight.name,
                                  Twips::fromPixelsY(height()));
            Settings::writeNumber(Settings::ProgramSettings, Settings::Keys::frmtransleft.name,
                                  Twips::fromPixelsX(x()));
            Settings::writeNumber(Settings::ProgramSettings, Settings::Keys::frmtranswidth.name,
                                  Twips::fromPixelsX(width()));
            Settings::writeNumber(Settings::ProgramSettings, Settings::Keys::frmLVLOCWidth.name,
                                  m_lvLocWidth);
        });
    }
    const std::pair<const Settings::Key*, ListOptions::Option> options[] = {
        {&Settings::Keys::frmTransHotTrk, ListOptions::HotTracking},
        {&Settings::Keys::frmTransHov, ListOptions::HoverSelection},
        {&Settings::Keys::frmTransMulti, ListOptions::MultiSelect},
        {&Settings::Keys::frmTransFR, ListOptions::FullRowSelect},
    };
    // Only the local list's options are written, since load and toggle set both lists alike. "1"
    // and "0" read back as numbers in readOption.
    for (const auto& [key, option] : options)
        ignoringErrors(
            [&] { key->write(m_locOptions->isOn(option) ? QStringLiteral("1") : QStringLiteral("0")); });
}

void frmTransfer::toggleOption(QAction* item, int option) {
    // The action has already flipped its mark: the lists follow the new mark.
    ignoringErrors([&] {
        const auto which = ListOptions::Option(option);
        m_locOptions->set(which, item->isChecked());
        m_remOptions->set(which, item->isChecked());
    });
}

void frmTransfer::layoutControls() {
    if (isMinimized())
        return;
    guarded(kModule, QStringLiteral("Form_Resize"), [this] {
        const double width = Twips::fromPixelsX(this->width());
        const double height = Twips::fromPixelsY(this->height());
        const double lvTop = 870, lvLeft = 60;
        const double lvHeight = height - 2000;
        // For example, width 9810 and m_lvLocWidth 4000 give remLeft 4095, remWidth 5560, drWidth
        // 3570 and txtWidth 5145.
        const double remLeft = m_lvLocWidth + lvLeft + 35;
        const double remWidth = width - m_lvLocWidth - 250;
        const double upWidth0 = 330, upWidth1 = 315;
        const double drWidth = m_lvLocWidth - upWidth0 - 100;
        const double txtWidth = remWidth - upWidth1 - 100;
        // Any negative size stops the layout before any control moves: the InvalidCall goes to
        // guarded and every control keeps its last place.
        if (lvHeight < 0 || remWidth < 0 || drWidth < 0 || txtWidth < 0 || m_lvLocWidth < 0)
            throw AppError(ErrorNumber::InvalidCall);
        placeTwips(lvLoc, lvLeft, lvTop, m_lvLocWidth, lvHeight);
        placeTwips(lvRem, remLeft, lvTop, remWidth, lvHeight);
        placeTwips(dr, 90, 450, drWidth, 315);
        placeTwips(cmdUp0, 90 + drWidth + 25, 450, upWidth0, 315);
        // lblRemServ keeps its top and height; only its left edge and width follow the remote
        // list.
        lblRemServ->move(Twips::toPixelsX(remLeft), lblRemServ->y());
        lblRemServ->resize(Twips::toPixelsX(remWidth), lblRemServ->height());
        placeTwips(txtRemDir, remLeft, 450, txtWidth, 315);
        placeTwips(cmdUp1, remLeft + txtWidth + 35, 450, upWidth1, 315);
        // The links sit 100 twips under the lists, and lblBack sits 100 twips right of
        // lblCustomize's measured width.
        const double linkTop = lvHeight + lvTop + 100;
        lblCustomize->move(Twips::toPixelsX(lvLeft), Twips::toPixelsY(linkTop));
        lblBack->move(lblCustomize->x() + lblCustomize->width() + Twips::toPixelsX(100),
                      Twips::toPixelsY(linkTop));
        sbStatusBar->setGeometry(0, this->height() - Twips::toPixelsY(kStatusBarHeight), this->width(),
                                 Twips::toPixelsY(kStatusBarHeight));
        CenterXferPanel();
    });
}

void frmTransfer::CenterXferPanel() {
    // Centres the progress panel on the form using integer halves; a panel wider than the form
    // gets a negative left.
    picXfer->move((width() - picXfer->width()) / 2, (height() - picXfer->height()) / 2);
}

void frmTransfer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

// The splitter is the band just right of the local list, 50 twips wide and as high as the list,
// with every bound exclusive. With m_lvLocWidth 4000, x must lie between 4060 and 4110.
bool frmTransfer::overSplitter(double x, double y) const {
    const double lvLeft = 60, lvTop = 870;
    const double edge = lvLeft + m_lvLocWidth;
    const double lvHeight = Twips::fromPixelsY(lvLoc->height());
    return x > edge && x < edge + 50 && y > lvTop && y < lvTop + lvHeight;
}

void frmTransfer::mousePressEvent(QMouseEvent* event) {
    const double x = Twips::fromPixelsX(qRound(event->position().x()));
    const double y = Twips::fromPixelsY(qRound(event->position().y()));
    // A press starts a drag when it is over the splitter, or where the pointer last showed the
    // sizing cursor.
    if (!overSplitter(x, y) && !m_sizingPointer)
        return;
    m_dragging = true;
    // pic3 appears 80 twips wide, 5 twips right of the local list's edge, and as high as the list.
    placeTwips(pic3, 60 + m_lvLocWidth + 5, 870, 80, Twips::fromPixelsY(lvLoc->height()));
    pic3->show();
    pic3->raise();
}

void frmTransfer::mouseMoveEvent(QMouseEvent* event) {
    const double x = Twips::fromPixelsX(qRound(event->position().x()));
    const double y = Twips::fromPixelsY(qRound(event->position().y()));
    // Without a drag, moves only set the pointer; during a drag, pic3 follows x and keeps its top.
    // A drag begun over the splitter with no earlier move there has m_sizingPointer false, so the
    // bar stays put and the release only hides it.
    if (!m_dragging) {
        m_sizingPointer = overSplitter(x, y);
        setCursor(m_sizingPointer ? Qt::SizeHorCursor : Qt::ArrowCursor);
    } else if (m_sizingPointer) {
        pic3->move(Twips::toPixelsX(x), pic3->y());
    }
}

void frmTransfer::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    m_dragging = false;
    // The new width puts the list's right edge at the pointer, so a release at x 3060 twips gives
    // 3000. A release left of 60 twips gives a negative width, and layoutControls then places
    // nothing.
    if (m_sizingPointer)
        m_lvLocWidth = Twips::fromPixelsX(qRound(event->position().x())) - 60;
    pic3->hide();
    layoutControls();
}

bool frmTransfer::eventFilter(QObject* watched, QEvent* event) {
    // Any button on a link acts and is consumed. A right click on a list viewport opens that
    // list's menu, and the press then still reaches the list, since the base filter does not stop
    // it.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == lblCustomize) {
            mnuCustomize->popup(mouse->globalPosition().toPoint());
            return true;
        }
        if (watched == lblBack) {
            close();
            return true;
        }
        if (mouse->button() == Qt::RightButton && watched == lvLoc->viewport())
            mnuLvLocPop->popup(mouse->globalPosition().toPoint());
        else if (mouse->button() == Qt::RightButton && watched == lvRem->viewport())
            mnuLVRemPop->popup(mouse->globalPosition().toPoint());
    } else if (event->type() == QEvent::MouseMove &&
               (watched == lvLoc->viewport() || watched == lvRem->viewport())) {
        auto* view = static_cast<QWidget*>(watched);
        // The list pointer shows sizing during a drag, waiting while the window's control is
        // executing, and an arrow otherwise.
        view->setCursor(m_dragging                 ? Qt::SizeHorCursor
                        : m_inet->StillExecuting() ? Qt::WaitCursor
                                                   : Qt::ArrowCursor);
    }
    return QWidget::eventFilter(watched, event);
}

void frmTransfer::localDoubleClicked(QTreeWidgetItem* item) {
    // A null item, such as the open key with no current item, does nothing.
    if (!item)
        return;
    if (LocalPane::entryImage(item) == LocalPane::DirectoryImage) {
        guarded(kModule, QStringLiteral("lvLoc_dblClick"), [&] { m_local->enterDirectory(item); });
        return;
    }
    // For a file, uploadAsked works from the list's selection, not from item.
    m_operations->uploadAsked();
}

void frmTransfer::remoteDoubleClicked(QTreeWidgetItem* item) {
    if (!item)
        return;
    const QString entry = item->text(0);
    // A trailing slash marks a directory, as in "photos/"; any other entry downloads the
    // selection.
    if (entry.endsWith(QLatin1Char('/')))
        m_remote->enterDirectory(entry);
    else
        m_operations->DoLvRemDownload();
    // The pointer and the status text are reset after either path returns.
    setCursor(Qt::ArrowCursor);
    m_statusText->setText(QStringLiteral("Idle"));
}

void frmTransfer::onStateChanged(int state) {
    guarded(kModule, QStringLiteral("Inet1_StateChanged"), [this, state] {
        // statePanelText may give no text, and the status then keeps its last text, which the
        // panel still copies.
        if (const std::optional<QString> text =
                statePanelText(state, QStringLiteral("Transferring file ...")))
            m_statusText->setText(*text);
        if (state == 11)
            ConnectReport::reportTransmissionError(*m_inet);
        if (state == 11 || state == 12)
            setCursor(Qt::ArrowCursor);
        picXfer->setServerState(m_statusText->text());
    });
}

void frmTransfer::closeEvent(QCloseEvent* event) {
    // This is set before closeAfterOperation so that an operation cancelled by the close does not
    // list anything again.
    m_operations->setClosing(true);
    // When closeAfterOperation returns false, the event ends here, with no quit, save or signal.
    if (!closeAfterOperation(this, m_inet->operations(), event))
        return;
    guarded(kModule, QStringLiteral("Form_QueryUnload"), [this] {
        // A failing quit is ignored, so the cancel, the closing of the other connections and the
        // save still run.
        ignoringErrors([this] { m_inet->Execute(FtpCommand::quit()); });
        m_inet->Cancel();
        m_operations->connections().close();
        DoSaveSettings();
    });
    event->accept();
    // The signal carries the control's host name and is sent after the close is accepted.
    Q_EMIT backToPhotoView(m_inet->RemoteHost());
}
