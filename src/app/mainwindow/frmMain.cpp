/*
 * Builds the main window from its controls, menus and toolbar, lays them out from stored twips
 * values, shows the connection state and runs the closing steps. The constructor creates the Inet
 * control and the fitted photo before the controls, since the thumbnails and the signal
 * connections use them. formLoad runs last, on the finished window. Every resize goes through
 * runLayoutPass, which computes the layout from the window size and the list width, places the
 * controls and refits the photo. Closing cancels every operation, waits until all are idle, saves
 * the geometry, then closes every top-level window and quits.
 */
#include "app/mainwindow/frmMain.h"

#include "app/mainwindow/ConnectionIndicator.h"
#include "app/mainwindow/DropQueueButton.h"
#include "app/mainwindow/FittedPhoto.h"
#include "app/mainwindow/FormArea.h"
#include "app/mainwindow/MainCaption.h"
#include "app/mainwindow/MainThumbnails.h"
#include "app/mainwindow/SecurityIndicator.h"
#include "app/thumbnails/ThumbnailGrid.h"
#include "platform/CommandIcons.h"
#include "platform/ErrorReport.h"
#include "platform/FormControls.h"
#include "platform/Operation.h"
#include "platform/OptionValues.h"
#include "platform/Settings.h"
#include "platform/SystemUtils.h"
#include "platform/TempDirectory.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/Wait.h"
#include "platform/WindowKeys.h"
#include "remote/Inet.h"
#include "transfer/TransferQueue.h"
#include "viewer/PhotoReader.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {
const QString kModule = QStringLiteral("frmMain");

// Design sizes of the controls the layout pass does not size (twips).
constexpr double kToolbarHeight = 420;
// These are twips, like the other design sizes here; Twips converts them to pixels per axis.
constexpr double kScrollBarThickness = 255;
constexpr double kLvLeft = 0;
constexpr double kLvTop = 900;

// A stored geometry value; one that is not a number gives the default.
double readTwips(const Settings::Key& key, double fallback) {
    // Surrounding spaces are ignored: " 1410 " reads as 1410, and "abc" gives the fallback.
    bool ok = false;
    const double value = key.read().trimmed().toDouble(&ok);
    return ok ? value : fallback;
}

// The connection state in words, as the status label shows it.
QString stateText(frmMain::Indicator look) {
    switch (look) {
    case frmMain::Indicator::NotConnected:
        return QStringLiteral("Not Connected");
    case frmMain::Indicator::Connecting:
        return QStringLiteral("Connecting ... ");
    case frmMain::Indicator::Connected:
        return QStringLiteral("Connected");
    case frmMain::Indicator::Disconnecting:
        return QStringLiteral("Disconnecting ... ");
    }
    // Reached only for a value outside the four states; the label then shows nothing.
    return {};
}

int readInteger(const Settings::Key& key) {
    bool ok = false;
    const int value = key.read().trimmed().toInt(&ok);
    // A bad stored value falls back to the key's own default, and to 0 if that is no number
    // either.
    return ok ? value : key.defaultValue.toInt();
}

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    // Created before the controls, because MainThumbnails takes it by reference in createControls.
    m_inet = new Inet(this);
    m_inet->setObjectName(QStringLiteral("Inet1"));
    m_fitted = new FittedPhoto(this);
    ImageList1 = ImageList::toolbarImages();
    ImageList3 = ImageList::listImages();
    // formLoad sets the menu checks and the toolbar's fit button, so it runs after createMenus and
    // createToolbar.
    createControls();
    createMenus();
    createToolbar();
    connectControls();
    formLoad();
}

void frmMain::connectControls() {
    connect(m_inet, &Inet::StateChanged, this, &frmMain::onStateChanged);
    connect(m_inet, &Inet::Progress, this, &frmMain::showFetchProgress);
    connect(m_fitted, &FittedPhoto::sharpened, this, [this](const QImage& image) {
        // A sharpened picture that arrives after fitting was turned off is dropped.
        if (m_fitToWindow)
            setPhotoPicture(image);
    });
    connect(LV, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item)
            openEntry(item->text(0));
    });
    connect(m_thumbnails, &MainThumbnails::opened, this, &frmMain::openEntry);
    // The horizontal bar moves the photo while dragged; the vertical one when released.
    connect(scrb, &QScrollBar::valueChanged, this,
            [this](int value) { pic->move(-Twips::toPixelsX(value), pic->y()); });
    scrbV->setTracking(false);
    connect(scrbV, &QScrollBar::valueChanged, this,
            [this](int value) { pic->move(pic->x(), -Twips::toPixelsY(value)); });
    connect(cmdChangeView, &QPushButton::clicked, this, &frmMain::cmdChangeViewClick);
    connect(cmdFiller, &QPushButton::clicked, this, &frmMain::cmdFillerClick);
    // Drops on either viewport reach eventFilter, which hands them to handleListDrop.
    LV->viewport()->installEventFilter(this);
    m_thumbnails->grid()->viewport()->installEventFilter(this);

    // The grid shares the list's current entry and selection: the same keys act alike in both.
    for (QWidget* list : {static_cast<QWidget*>(LV), static_cast<QWidget*>(m_thumbnails->grid())})
        WindowKeys::onListKeys(list, {.open =
                                          [this] {
                                              // Enter in the grid also reads LV's current item,
                                              // which the grid shares.
                                              if (QTreeWidgetItem* item = LV->currentItem())
                                                  openEntry(item->text(0));
                                          },
                                      .up = [this] { DoChangeDirUP(); },
                                      .remove = [this] { DoDeleteFile(); },
                                      .refresh = [this] { refreshList(); }});
    // The copy key on the viewing area copies the shown photo.
    WindowKeys::onCopy(pic1, [this] { copyPhoto(); });
}

void frmMain::copyPhoto() {
    // Nothing is copied while no photo shows.
    if (!pic->isVisible() || pic->pixmap().isNull())
        return;
    // Unfitted, the label holds the photo itself; fitted, it is read again whole. A file gone since
    // (a fetch under way removed it) leaves the picture shown as the best there is.
    QImage photo = m_fitToWindow ? PhotoReader::read(m_photoPath) : QImage();
    if (photo.isNull())
        photo = pic->pixmap().toImage();
    QGuiApplication::clipboard()->setImage(photo);
}

frmMain::~frmMain() {
    cutOwnConnections(this);
}

void frmMain::createControls() {
    m_area = new FormArea(this);
    setCentralWidget(m_area);

    tbToolBar = named(new QToolBar(m_area), "tbToolBar");
    tbToolBar->setMovable(false);
    tbToolBar->setIconSize(QSize(16, 16));

    Label22 = named(new QLabel(QStringLiteral("Directory"), m_area), "Label22");
    QFont small = Label22->font();
    small.setPointSizeF(7);
    Label22->setFont(small);
    Label1 = named(new QLabel(m_area), "Label1");
    Label1->hide();
    // Hidden, but its width feeds the layout pass as label1Width.
    placeTwips(Label1, 0, 0, 615, 255);

    txtDir = named(new QLineEdit(m_area), "txtDir");
    txtDir->setToolTip(QStringLiteral("Current directory on remote server"));

    LV = named(new QTreeWidget(m_area), "LV");
    LV->setColumnCount(1);
    LV->setHeaderLabels({QStringLiteral("Name")});
    LV->setRootIsDecorated(false);
    LV->setSortingEnabled(false);
    LV->setUniformRowHeights(true);
    LV->setAcceptDrops(true);
    // The viewport must accept drops too, since the drag events arrive there.
    LV->viewport()->setAcceptDrops(true);
    LV->setDropIndicatorShown(false);
    // The directory comes through a callback, so each listing reads the directory shown at that
    // time.
    m_thumbnails = new MainThumbnails(
        LV, *m_inet, [this] { return shownRemoteDirectory(); }, m_area);
    // Files dropped on the grid are uploaded as on the list; its tiles are not dragged.
    ThumbnailGrid* grid = m_thumbnails->grid();
    grid->setDragEnabled(false);
    grid->setAcceptDrops(true);
    grid->viewport()->setAcceptDrops(true);
    grid->setDropIndicatorShown(false);

    pic1 = named(new QWidget(m_area), "pic1");
    pic1->setAutoFillBackground(true);
    // pic lives inside pic1 and is moved within it to scroll.
    pic = named(new PhotoLabel(pic1), "pic");
    pic->hide();
    QPalette picColours = pic->palette();
    // The photo's background uses the palette's disabled text colour, as the bar pic3 does.
    picColours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    pic->setPalette(picColours);
    pic->setAutoFillBackground(true);

    // Scroll bar values are twips; the handlers convert them to pixel offsets of pic.
    scrb = named(new QScrollBar(Qt::Horizontal, m_area), "scrb");
    scrbV = named(new QScrollBar(Qt::Vertical, m_area), "scrbV");
    cmdFiller = named(new QPushButton(m_area), "cmdFiller");
    cmdFiller->setToolTip(QStringLiteral("Auto Enlarge"));

    rtf = named(new QTextEdit(m_area), "rtf");
    rtf->setTabChangesFocus(true); // Tab must not trap the keyboard in a shown text file
    wb = named(new QTextBrowser(m_area), "wb");
    wb->setOpenLinks(false); // no remote resources are fetched
    cmdChangeView = named(new QPushButton(QStringLiteral("View As WebPage"), m_area), "cmdChangeView");
    cmdChangeView->setToolTip(QStringLiteral("Toggle between HTML and WebPage View for '.htm' files"));

    shp = named(new ConnectionIndicator(m_area), "shp");
    imgLock = named(new SecurityIndicator(m_area), "imgLock");
    // An empty description hides the padlock until a session reports its security.
    imgLock->showSecurity({}, false);
    connect(imgLock, &SecurityIndicator::clicked, this, &frmMain::showConnectionSecurity);
    lblStat = named(new QLabel(QStringLiteral("status"), m_area), "lblStat");
    lblServer = named(new QLabel(m_area), "lblServer");
    QFont bold = lblServer->font();
    bold.setBold(true);
    lblServer->setFont(bold);

    pic3 = named(new QWidget(m_area), "pic3");
    pic3->setAutoFillBackground(true);
    QPalette barColours = pic3->palette();
    barColours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    pic3->setPalette(barColours);
    pic3->hide();

    sbStatusBar = named(new QStatusBar(this), "sbStatusBar");
    setStatusBar(sbStatusBar);
    sbPanel1 = named(new QLabel(sbStatusBar), "sbPanel1");
    auto* datePanel = named(new QLabel(sbStatusBar), "sbPanelDate");
    auto* timePanel = named(new QLabel(sbStatusBar), "sbPanelTime");
    sbPanelFetch = named(new QLabel(sbStatusBar), "sbPanelFetch");
    // Plain text, so an entry name that looks like markup shows as it is.
    sbPanelFetch->setTextFormat(Qt::PlainText);
    sbStatusBar->addWidget(sbPanel1, 1);
    sbStatusBar->addWidget(sbPanelFetch);
    // The queue comes first because the queue button takes it by reference.
    m_dropQueue = new TransferQueue(this);
    sbPanelQueue = named(new DropQueueButton(*m_dropQueue, sbStatusBar), "sbPanelQueue");
    sbStatusBar->addWidget(sbPanelQueue);
    sbPanelQueue->hide(); // shown while a drop waits
    sbStatusBar->addPermanentWidget(datePanel);
    sbStatusBar->addPermanentWidget(timePanel);
    auto* clock = new QTimer(this);
    auto tick = [datePanel, timePanel] {
        const QDateTime now = QDateTime::currentDateTime();
        datePanel->setText(QLocale().toString(now.date(), QLocale::ShortFormat));
        timePanel->setText(QLocale().toString(now.time(), QLocale::ShortFormat));
    };
    connect(clock, &QTimer::timeout, this, tick);
    // Run once straight away, so the date and time show before the first timeout a second later.
    tick();
    clock->start(1000);

    // Mouse moves over the list and the viewing area set the window's pointer.
    for (QWidget* w : {LV->viewport(), rtf->viewport(), pic1}) {
        // Tracking lets mouse moves without a pressed button reach the filter.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void frmMain::formLoad() {
    guarded(kModule, QStringLiteral("Form_Load"), [this] {
        EnableCloseButton(this, false);
        setWindowIcon(commandIcon(CommandIcon::Application));

        const double top = readTwips(Settings::Keys::frmmaintop, 1410);
        const double height = readTwips(Settings::Keys::frmmainheight, 7755);
        const double left = readTwips(Settings::Keys::frmmainleft, 1635);
        const double width = readTwips(Settings::Keys::frmmainwidth, 9930);
        // Stored values are twips, converted to pixels per axis.
        move(Twips::toPixelsX(left), Twips::toPixelsY(top));
        resize(Twips::toPixelsX(width), Twips::toPixelsY(height));
        // The list defaults to a third of the window less 50, so a width of 9930 gives 3260.
        m_lvWidth = readTwips(Settings::Keys::frmMainLVWidth, width / 3 - 50);

        mnuPromptCatalogRun->setChecked(Settings::readYes(
            Settings::ProgramSettings, Settings::Keys::PromptForCatalog.name, QStringLiteral("Yes")));
        mnuShowReportDef->setChecked(Settings::readYes(
            Settings::ProgramSettings, Settings::Keys::AhowReportDef.name, QStringLiteral("Yes")));
        m_fitToWindow = Settings::readYes(Settings::ProgramSettings, Settings::Keys::frmMainFitPhoto.name,
                                          Settings::Keys::frmMainFitPhoto.defaultValue);
        mnuFitToWindow->setChecked(m_fitToWindow);
        if (QAction* fit = toolbarButton(QStringLiteral("fit")))
            fit->setChecked(m_fitToWindow);

        m_inet->setRequestTimeout(readInteger(Settings::Keys::DefTimeOut));
        m_inet->setRemotePort(OptionValues::storedPort());

        // Laid out first, so the grid already has the list's geometry when showGrid applies the
        // stored choice to both and to the toggles.
        runLayoutPass();
        m_thumbnails->showGrid(m_thumbnails->gridShown());
        setWindowTitle(mainCaption());

        setIndicator(Indicator::NotConnected);
        pic3->hide();
        showPhotoView();
        lblServer->clear();
        // Read last; gTempDir is where fetched files are written for viewing.
        gTempDir = Settings::Keys::TempDir.read();
    });
    // The session manager's request to save data runs the same closing steps.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { runClosingSteps(); });
}

double frmMain::windowWidthTwips() const {
    return Twips::fromPixelsX(width());
}

double frmMain::windowHeightTwips() const {
    return Twips::fromPixelsY(height());
}

void frmMain::setLvWidthTwips(double width) {
    m_lvWidth = width;
    runLayoutPass();
}

void frmMain::runLayoutPass() {
    guarded(kModule, QStringLiteral("Form_Resize"), [this] {
        // A minimized window keeps its last layout, but the scroll bars' state and the local
        // photos' placement are still updated.
        if (!isMinimized()) {
            MainLayoutInput in;
            in.windowWidth = windowWidthTwips();
            in.windowHeight = windowHeightTwips();
            // Height 0 goes in; the computed layout gives the list's height.
            in.lv = {kLvLeft, kLvTop, m_lvWidth, 0};
            in.scrbHeight = kScrollBarThickness;
            in.scrbVWidth = kScrollBarThickness;
            // The button is measured at its size hint, which applyLayout also gives it.
            in.cmdChangeViewWidth = Twips::fromPixelsX(cmdChangeView->sizeHint().width());
            in.cmdChangeViewHeight = Twips::fromPixelsY(cmdChangeView->sizeHint().height());
            in.label1Width = Twips::fromPixelsX(Label1->width());
            m_layout = computeMainLayout(in);
            applyLayout();
            // Runs after applyLayout, since a fitted photo follows pic1's new size.
            refitPhoto();
        }
        CheckScrNeedAbility();
        // placeLocalPhotos is a callable that may be empty.
        if (placeLocalPhotos)
            placeLocalPhotos();
    });
}

void frmMain::applyLayout() {
    const MainLayout& l = m_layout;
    placeTwips(tbToolBar, 0, 0, windowWidthTwips(), kToolbarHeight);
    placeTwips(Label22, 60, 450, 1500, 180);
    placeTwips(txtDir, 60, 630, l.txtDirWidth, 255);
    placeTwips(LV, l.lv.left, l.lv.top, l.lv.width, l.lv.height);
    // The grid takes the list's exact geometry, so toggling swaps one for the other in place.
    m_thumbnails->grid()->setGeometry(LV->geometry());
    placeTwips(pic1, l.pic1.left, l.pic1.top, l.pic1.width, l.pic1.height);
    placeTwips(rtf, l.rtf.left, l.rtf.top, l.rtf.width, l.rtf.height);
    placeTwips(wb, l.wb.left, l.wb.top, l.wb.width, l.wb.height);
    cmdChangeView->resize(cmdChangeView->sizeHint());
    cmdChangeView->move(Twips::toPixelsX(l.cmdChangeViewLeft), Twips::toPixelsY(l.cmdChangeViewTop));
    // Each pass puts the photo back at pic1's top-left corner.
    pic->move(0, 0);
    placeTwips(scrb, l.scrb.left, l.scrb.top, l.scrb.width, l.scrb.height);
    placeTwips(scrbV, l.scrbV.left, l.scrbV.top, l.scrbV.width, l.scrbV.height);
    placeTwips(cmdFiller, l.cmdFillerLeft, l.cmdFillerTop, 225, 225);
    placeTwips(shp, 120, l.shpTop, 270, 120);
    // The status label is as wide as its longest state text at our font (its design width
    // otherwise); the padlock and the server follow it.
    int statWidth = Twips::toPixelsX(1200);
    // Measured over all four states, so the padlock does not move when the state changes.
    for (const auto look :
         {Indicator::NotConnected, Indicator::Connecting, Indicator::Connected, Indicator::Disconnecting})
        statWidth = std::max(statWidth, TextFit::labelWidthFor(lblStat, stateText(look)));
    lblStat->setGeometry(Twips::toPixelsX(480), Twips::toPixelsY(l.lblStatTop), statWidth,
                         Twips::toPixelsY(255));
    // The padlock sits 30 twips right of the status label, and the server name 75 twips right of
    // the padlock.
    const int lockLeft = lblStat->x() + statWidth + Twips::toPixelsX(30);
    imgLock->setGeometry(lockLeft, Twips::toPixelsY(l.lblStatTop), Twips::toPixelsX(255),
                         Twips::toPixelsY(255));
    const int serverLeft = lockLeft + imgLock->width() + Twips::toPixelsX(75);
    // Clamped at 0, so a narrow window gives the server label no negative width.
    lblServer->setGeometry(serverLeft, Twips::toPixelsY(l.lblServerTop),
                           std::max(0, Twips::toPixelsX(windowWidthTwips() - 120) - serverLeft),
                           Twips::toPixelsY(255));
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    runLayoutPass();
}

void frmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A move changes where local photos go, without a layout pass.
    if (placeLocalPhotos)
        placeLocalPhotos();
}

void frmMain::setIndicator(Indicator look) {
    switch (look) {
    case Indicator::NotConnected:
        shp->setFillColor(Qt::red);
        break;
    case Indicator::Connecting:
        shp->setFillColor(Qt::yellow);
        break;
    case Indicator::Connected:
        shp->setFillColor(Qt::green);
        break;
    case Indicator::Disconnecting:
        shp->setFillColor(Qt::magenta);
        break;
    }
    // The text matches the light's colour; applyLayout sized the label for the widest of these
    // texts.
    lblStat->setText(stateText(look));
}

void frmMain::runClosingSteps() {
    // A second request while the first waits for idle does nothing; a failed step clears the flag
    // again.
    if (m_closing)
        return;
    m_closing = true;
    // Whatever runs is cancelled; the steps run once every operation has unwound, so that no
    // window goes away under a frame that still uses it.
    OperationSlot::cancelAll();
    OperationSlot::whenAllIdle(this, [this] { closeWhenIdle(); });
}

void frmMain::closeWhenIdle() {
    // Each step ignores "no server" (35755); any other error is reported and ends the steps.
    auto step = [](const char* procedure, auto&& body) {
        try {
            body();
            return true;
        } catch (...) {
            const AppError error = toAppError(std::current_exception());
            // NoRemoteHost counts as done, since with no server there is nothing to close.
            if (error.number() == ErrorNumber::NoRemoteHost)
                return true;
            reportError(error, kModule, QLatin1String(procedure));
            return false;
        }
    };
    if (!step("Form_Unload", [this] {
            // A minimized window's geometry is not saved, so the stored values stay as they were.
            if (isMinimized())
                return;
            // Saved in twips, the unit formLoad reads back.
            Settings::writeNumber(Settings::ProgramSettings, QStringLiteral("frmmaintop"),
                                  Twips::fromPixelsY(y()));
            Settings::writeNumber(Settings::ProgramSettings, QStringLiteral("frmmainheight"),
                                  windowHeightTwips());
            Settings::writeNumber(Settings::ProgramSettings, QStringLiteral("frmmainleft"),
                                  Twips::fromPixelsX(x()));
            Settings::writeNumber(Settings::ProgramSettings, QStringLiteral("frmmainwidth"),
                                  windowWidthTwips());
            Settings::writeNumber(Settings::ProgramSettings, QStringLiteral("frmmainLVWidth"), m_lvWidth);
        })) {
        // The window stays open, and a later request may try again.
        m_closing = false;
        return;
    }
    m_inet->Cancel();
    // Every other top-level window is closed and deleted later, then this one, and then the event
    // loop ends.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isWindow()) {
            allowClose(window);
            window->close();
            window->deleteLater();
        }
    }
    allowClose(this);
    close();
    deleteLater();
    QCoreApplication::quit();
}

void frmMain::disconnectFromServer() {
    guarded(kModule, QStringLiteral("tbToolBar_ButtonClick"), [this] {
        // The running operation is cancelled first, then the control itself.
        m_inet->operations().cancel();
        m_inet->Cancel();
        // Closes an idle session too: the next command logs in again.
        if (!m_inet->RemoteHost().isEmpty())
            m_inet->Execute(FtpCommand::quit());
        // The thumbnail connections close and the tiles go before the list is cleared.
        m_thumbnails->disconnected();
        LV->clear();
        setIndicator(Indicator::NotConnected);
    });
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // handleListDrop takes only drag and drop events; the others fall through to the pointer
    // update.
    if ((watched == LV->viewport() || watched == m_thumbnails->grid()->viewport()) && handleListDrop(event))
        return true;
    if (event->type() == QEvent::MouseMove)
        updatePointerOverViews();
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::updatePointerOverViews() {
    // Dragging the splitter wins over a running command, which wins over the arrow.
    if (mSplitDragging)
        setCursor(Qt::SizeHorCursor);
    else if (m_inet->StillExecuting())
        setCursor(Qt::WaitCursor);
    else
        setCursor(Qt::ArrowCursor);
}
