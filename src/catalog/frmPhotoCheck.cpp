/*
 * Implements the photo search window. The user types a name, picks one of three match kinds and
 * searches the catalogue, which is opened at load. Matching names and their directories fill two
 * read-only panes side by side inside pic2, and the two panes scroll together under one scroll
 * bar. Layout is kept in twips and recomputed from the window size at each resize, and a strip
 * between the panes can be dragged to resize the name pane. Size, position and the default search
 * kind are read from settings at load and written back on close.
 */
#include "catalog/frmPhotoCheck.h"

#include "catalog/PhotoSearch.h"
#include "catalog/PhotologTable.h"
#include "catalog/ReportViewer.h"
#include "platform/CommandIcons.h"
#include "platform/Dialogs.h"
#include "platform/Directories.h"
#include "platform/ErrorReport.h"
#include "platform/FormControls.h"
#include "platform/FormHolder.h"
#include "platform/ScreenSize.h"
#include "platform/Settings.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/WindowKeys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

namespace {
const QString kModule = QStringLiteral("frmPhotoCheck");
// Top of the result area in twips. layoutControls always starts pic2 here and sizes its height
// from it.
constexpr double kPic2Top = 2220;
// Height of one result line in twips. The panes are sized to m_lines of these, and this number is
// also used unchanged as the scroll bar's single step.
constexpr double kLineTwips = 240;
// The window is never narrower than this. FormLoad makes it the minimum width, and layoutControls
// computes with at least this width.
constexpr double kMinWidth = 4775;
constexpr double kScrollBarWidth = 255;
// Width of the grey bar drawn under the pointer while the splitter is dragged.
constexpr double kSplitterWidth = 45;
// Space left between the bottom of pic2 and the bottom of the window.
constexpr double kBottomMargin = 100;

// Shown in the yellow pic3 panel when the user releases the mouse on the Help label.
const QString kHelp = QStringLiteral(
    "Enter the search text into the box to << the left. The three search types enable you to narrow "
    "your search.      1) Starts with: will search database for files names that begin with the letters "
    "you enter.                               2) Contains: will search database for substrings, i.e. if "
    "you search for 'ie' then chief.jpg will be returned.         3) Exact: will return only exact "
    "matches this includes the extension. i.e. if your search for 'chief' you will NOT see chief.jpg. If "
    "you want to see if 'chief.jpg' is on your server with an exact match you must search with this query "
    "'chief.jpg'.");

// The existence check and the open both use this path, so they always look at the same file.
QString cataloguePath() {
    return Directories::dataFile(PhotologTable::File);
}

// These helpers read a widget's pixel geometry and convert it, so layout arithmetic can stay in
// the twips that placeTwips takes.
double leftTwips(const QWidget* w) {
    return Twips::fromPixelsX(w->x());
}
double topTwips(const QWidget* w) {
    return Twips::fromPixelsY(w->y());
}
double widthTwips(const QWidget* w) {
    return Twips::fromPixelsX(w->width());
}
double heightTwips(const QWidget* w) {
    return Twips::fromPixelsY(w->height());
}

// Both result panes are made alike: plain read-only text without wrapping and without scroll bars
// of their own, because the shared scrbr moves them. Mouse tracking on the viewport lets the event
// filter see moves made with no button held.
QTextEdit* pane(QWidget* parent, const char* name) {
    auto* edit = named(new QTextEdit(parent), name);
    edit->setReadOnly(true);
    edit->setAcceptRichText(false);
    edit->setLineWrapMode(QTextEdit::NoWrap);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setFrameShape(QFrame::NoFrame);
    edit->viewport()->setMouseTracking(true);
    return edit;
}
} // namespace

// showPhotoCheck checks this before the window is first made, so a missing catalogue gives a
// message instead of a failed open.
bool frmPhotoCheck::catalogueExists() {
    return QFileInfo::exists(cataloguePath());
}

// The order matters: the controls must exist before FormLoad reads settings into them and lays
// them out.
frmPhotoCheck::frmPhotoCheck(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("frmPhotoCheck"));
    setWindowTitle(QStringLiteral("Check for photo"));
    setWindowIcon(commandIcon(CommandIcon::Photo));
    setMouseTracking(true);
    createControls();
    FormLoad();
    WindowKeys::onEscape(this, [this] { close(); });
    TextFit::fitWindow(this);
}

frmPhotoCheck::~frmPhotoCheck() {
    cutOwnConnections(this);
}

void frmPhotoCheck::createControls() {
    Label1 = named(new QLabel(QStringLiteral("Name of photo file to find: "), this), "Label1");
    txtFName = named(new QLineEdit(this), "txtFName");
    optStartsWith =
        named(new QRadioButton(QStringLiteral("Starts with these letters"), this), "optStartsWith");
    optContains = named(new QRadioButton(QStringLiteral("Contains these letters"), this), "optContains");
    optExact = named(new QRadioButton(QStringLiteral("Exactly these letters"), this), "optExact");
    cmdSearch = named(new QPushButton(QStringLiteral("Search"), this), "cmdSearch");
    cmdSearch->setToolTip(QStringLiteral("Search database"));
    cmdSearch->setDefault(true);
    chkDefPeram = named(new QCheckBox(QStringLiteral("Default Search "), this), "chkDefPeram");
    chkDefPeram->setToolTip(
        QStringLiteral("Sets or Unsets the presently selected search perameter as the default."));
    Label4 = named(new QLabel(QStringLiteral("Help"), this), "Label4");
    QFont helpFont = Label4->font();
    helpFont.setBold(true);
    helpFont.setUnderline(true);
    Label4->setFont(helpFont);
    Label4->setStyleSheet(QStringLiteral("color: blue"));
    Label4->setCursor(Qt::PointingHandCursor);
    Label2 = named(new QLabel(QStringLiteral("Matching Files: "), this), "Label2");
    lblLoc = named(new QLabel(QStringLiteral("Location: "), this), "lblLoc");

    // pic2 clips both panes. They are its children, and scrolling moves them inside it, so only
    // the part under pic2 shows.
    pic2 = named(new QWidget(this), "pic2");
    pic2->setToolTip(QStringLiteral("Grab the median and size it to your needs."));
    pic2->setMouseTracking(true);
    rtfs = pane(pic2, "rtfs");
    rtf2 = pane(pic2, "rtf2");
    // pic is the bar that marks the splitter's new place during a drag. It stays hidden otherwise.
    pic = named(new QWidget(pic2), "pic");
    pic->setAutoFillBackground(true);
    pic->setBackgroundRole(QPalette::Mid);
    scrbr = named(new QScrollBar(Qt::Vertical, this), "scrbr");
    scrbr->setSingleStep(int(kLineTwips));

    // pic3 is the yellow help panel, laid over the upper controls when it is shown.
    pic3 = named(new QWidget(this), "pic3");
    pic3->setAutoFillBackground(true);
    QPalette yellow = pic3->palette();
    yellow.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe1));
    pic3->setPalette(yellow);
    Label3 = named(new QLabel(kHelp, pic3), "Label3");
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Only one mode at a time, but none at all is allowed (a stored "NONE").
    auto* modes = new QButtonGroup(this);
    for (QRadioButton* mode : {optStartsWith, optContains, optExact}) {
        modes->addButton(mode);
        // Each click goes through modeClick, so the Default box shows whether the clicked kind is
        // the stored default.
        connect(mode, &QRadioButton::clicked, this, [this, mode] { modeClick(mode); });
    }

    // rtf2, the size of pic2, scrbr and lblLoc are not placed here, because layoutControls sets
    // them from the window width.
    placeTwips(Label1, 60, 195, 3000, 255);
    placeTwips(txtFName, 60, 525, 4470, 330);
    placeTwips(optStartsWith, 60, 915, 2900, 255);
    placeTwips(optContains, 60, 1155, 2900, 255);
    placeTwips(optExact, 60, 1395, 2900, 255);
    placeTwips(cmdSearch, 3300, 915, 1230, 375);
    placeTwips(chkDefPeram, 3300, 1365, 1560, 255);
    placeTwips(Label4, 3300, 1635, 600, 255);
    placeTwips(Label2, 15, 1980, 1800, 255);
    placeTwips(pic2, 15, kPic2Top, 4830, 2250);
    placeTwips(rtfs, 0, 0, 1860, 2115);
    placeTwips(pic3, 60, 100, 4470, 3000);
    placeTwips(Label3, 60, 60, 4350, 2880);

    connect(cmdSearch, &QPushButton::clicked, this, &frmPhotoCheck::cmdSearchClick);
    // Pressing Enter in the name box searches just as the button does.
    connect(txtFName, &QLineEdit::returnPressed, this, &frmPhotoCheck::cmdSearchClick);
    // clicked is used rather than toggled, because it is not emitted by setChecked from code. Only
    // a user's click therefore rewrites the stored default.
    connect(chkDefPeram, &QCheckBox::clicked, this, &frmPhotoCheck::chkDefPeramMouseUp);
    connect(scrbr, &QScrollBar::valueChanged, this, &frmPhotoCheck::scrbrChange);
    // The filter handles clicks on the Help label and on the help text, splitter events on pic2,
    // and pointer moves over the pane texts.
    for (QObject* watched :
         {static_cast<QObject*>(pic2), static_cast<QObject*>(Label4), static_cast<QObject*>(Label3),
          static_cast<QObject*>(rtfs->viewport()), static_cast<QObject*>(rtf2->viewport())})
        watched->installEventFilter(this);
}

void frmPhotoCheck::FormLoad() {
    guarded(kModule, QStringLiteral("Form_Load"), [this] {
        // The catalogue stays open while the window exists and is closed in closeEvent.
        m_catalogue = Database::open(cataloguePath());
        using namespace Settings::Keys;
        // Stored values are in twips, and these defaults apply when nothing is stored. The default
        // width of 4275 is under kMinWidth, so with no setting the window opens 4775 twips wide.
        const double width = Settings::readNumber(frmPCWid.section, frmPCWid.name, 4275);
        const double top = Settings::readNumber(frmPCTop.section, frmPCTop.name, 2550);
        const double height = Settings::readNumber(frmPCHei.section, frmPCHei.name, 4575);
        const double left = Settings::readNumber(frmPCLef.section, frmPCLef.name, 4425);
        setMinimumWidth(Twips::toPixelsX(kMinWidth));
        move(Twips::toPixelsX(left), Twips::toPixelsY(top));
        resize(std::max(Twips::toPixelsX(width), minimumWidth()), Twips::toPixelsY(height));
        txtFName->clear();
        pic->hide();
        pic3->hide();
        scrbr->setMaximum(0);
        // The stored kind is an option's object name or NONE. NONE matches no option and leaves
        // all three unchecked.
        const QString mode = frmPCDefSearch.read();
        for (QRadioButton* option : {optStartsWith, optContains, optExact}) {
            if (option->objectName() == mode) {
                option->setChecked(true);
                modeClick(option);
            }
        }
        // This is set after the loop, so the box starts checked whatever modeClick decided.
        chkDefPeram->setChecked(true);
        layoutControls();
    });
}

// Returns null when no option is checked, which the button group allows before the first click.
QRadioButton* frmPhotoCheck::selectedMode() const {
    for (QRadioButton* option : {optStartsWith, optContains, optExact}) {
        if (option->isChecked())
            return option;
    }
    return nullptr;
}

// The Default box follows the clicked kind: it is checked only when that kind is the one stored.
void frmPhotoCheck::modeClick(QRadioButton* mode) {
    chkDefPeram->setChecked(Settings::Keys::frmPCDefSearch.read() == mode->objectName());
}

// Writes the selected kind's name when the box is checked and NONE otherwise. Unchecking, or
// having no kind selected, clears the default for every kind.
void frmPhotoCheck::chkDefPeramMouseUp() {
    guarded(kModule, QStringLiteral("chkDefPeram_MouseUp"), [this] {
        const QRadioButton* mode = selectedMode();
        Settings::Keys::frmPCDefSearch.write(chkDefPeram->isChecked() && mode ? mode->objectName()
                                                                              : QStringLiteral("NONE"));
    });
}

void frmPhotoCheck::cmdSearchClick() {
    guarded(kModule, QStringLiteral("cmdSearch_Click"), [this] {
        const QRadioButton* mode = selectedMode();
        // Without a kind there is nothing to search for; the panes keep what they show.
        if (txtFName->text().isEmpty() || !mode)
            return;
        rtfs->clear();
        rtf2->clear();
        const PhotoSearch::Kind kind = mode == optStartsWith ? PhotoSearch::Kind::StartsWith
                                       : mode == optContains ? PhotoSearch::Kind::Contains
                                                             : PhotoSearch::Kind::Exact;
        // The name is searched with the spaces around it trimmed.
        Recordset rows = PhotoSearch::find(m_catalogue, kind, txtFName->text().trimmed());
        m_lines = 0;
        // The panes stay hidden while they are filled and sized. Only the branch that shows
        // results in this window shows them again.
        rtfs->hide();
        rtf2->hide();
        // fill calls the lambda to ask the user, and a Yes answer there is passed back to fill.
        const PhotoSearch::Result result = PhotoSearch::fill(rows, [this] {
            return dialogs().message(
                       QStringLiteral("Your query has more than 65 matching files, only g5 can be shown in "
                                      "the box below. Would you like to see all matches in another "
                                      "window? If you choose no, you will be shown only the first 65 "
                                      "matches."),
                       QStringLiteral("Too many matches ..."), MsgButtons::YesNo, MsgIcon::Question,
                       this) == MsgAnswer::Yes;
        });
        m_lines = result.lines;
        rtfs->setPlainText(result.names);
        rtf2->setPlainText(result.locations);
        // The pane height is the line count in twips. For example, 10 lines are 2400 twips,
        // converted to pixels for this screen.
        const int paneHeight = Twips::toPixelsY(double(m_lines) * kLineTwips);
        rtfs->resize(rtfs->width(), paneHeight);
        rtf2->resize(rtf2->width(), paneHeight);
        // When all matches are wanted, they go to the shared report viewer, and the panes here
        // stay hidden.
        if (result.allMatches) {
            ReportViewer::showText(result.report);
        } else {
            // A pane shorter than its container needs no scrolling.
            scrbr->setMaximum(std::max(0, rtf2->height() - pic2->height()));
            scrbr->setPageStep(std::max(1, pic2->height()));
            // A nonzero factor also lets layoutControls keep the scroll range up to date on later
            // resizes.
            m_scrollFactor = 1;
            // Places the new panes at the bar's value, which setMaximum has already clamped to the
            // new range.
            scrbrChange(scrbr->value());
            showLocationsWhole();
            rtfs->show();
            rtf2->show();
        }
        // Focus and selection return to the name box, so the next search can be typed over the old
        // one.
        txtFName->setFocus();
        txtFName->selectAll();
    });
}

void frmPhotoCheck::scrbrChange(int value) {
    // The scroll bar counts pixels of the pane height; both panes move together.
    const int top = -value * m_scrollFactor;
    rtfs->move(rtfs->x(), top);
    rtf2->move(rtf2->x(), top);
}

// Recomputes everything that depends on the window size, in twips. rtf2 sits 50 right of rtfs and
// takes the width left after rtfs, the scroll bar and 150. pic2 takes the width minus the bar and
// 200, and the height below kPic2Top. For example, a 6000-twip window with a 1860-twip name pane
// gives rtf2 6000 − 1860 − 255 − 150 = 3735 twips.
void frmPhotoCheck::layoutControls() {
    const double width = std::max(widthTwips(this), kMinWidth);
    const double rtfsWidth = widthTwips(rtfs);
    rtf2->setGeometry(rtfs->x() + rtfs->width() + Twips::toPixelsX(50), rtfs->y(),
                      std::max(0, Twips::toPixelsX(width - rtfsWidth - kScrollBarWidth - 150)),
                      rtfs->height());
    const double pic2Height = std::max(0.0, heightTwips(this) - kPic2Top - kBottomMargin);
    placeTwips(pic2, leftTwips(pic2), kPic2Top, std::max(0.0, width - kScrollBarWidth - 200), pic2Height);
    placeTwips(scrbr, leftTwips(pic2) + widthTwips(pic2), kPic2Top - 12, kScrollBarWidth, pic2Height + 25);
    // rtf2 is a child of pic2, so pic2's left is added to place the Location label over rtf2 in
    // window coordinates.
    placeTwips(lblLoc, leftTwips(rtf2) + 50 + leftTwips(pic2), 1980, 1800, 255);
    // The scroll range is kept up to date only once a search has set the factor. Before that, the
    // bar keeps the zero maximum that FormLoad gave it.
    if (m_scrollFactor) {
        scrbr->setMaximum(std::max(0, rtf2->height() - pic2->height()));
        scrbr->setPageStep(std::max(1, pic2->height()));
    }
}

// The directory is the answer the user wants: the window grows until the Location pane holds its
// longest line, as far as the screen allows.
void frmPhotoCheck::showLocationsWhole() {
    // idealWidth is the width of the longest unwrapped line, and the frame is added on both sides.
    const int needed = int(std::ceil(rtf2->document()->idealWidth())) + 2 * rtf2->frameWidth();
    const int missing = needed - rtf2->width();
    if (missing <= 0)
        return;
    const QSize screen = ScreenSize::available();
    // For example, a 400-pixel window that is 150 short, on a 500-pixel screen, grows to 500 and
    // not 550. It moves left when its right edge would leave the screen.
    const int grown = std::min(width() + missing, screen.width());
    // Nothing changes when the window already fills the screen's width.
    if (grown <= width())
        return;
    if (x() + grown > screen.width())
        move(std::max(0, screen.width() - grown), y());
    resize(grown, height());
    layoutControls();
}

void frmPhotoCheck::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Layout runs after the base handler, so it reads the new size.
    guarded(kModule, QStringLiteral("Form_Resize"), [this] { layoutControls(); });
}

void frmPhotoCheck::mouseMoveEvent(QMouseEvent* event) {
    // A pointer move over the window's own background hides the help panel.
    pic3->hide();
    QWidget::mouseMoveEvent(event);
}

// A release on Help shows the panel, and a release on its text hides it. pic2's events go to the
// splitter. A move over either pane's text outside a drag clears the sizing cursor set on pic2.
// The event then passes to the base filter.
bool frmPhotoCheck::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Label4)
            pic3->show(), pic3->raise();
        else if (watched == Label3)
            pic3->hide();
    }
    if (watched == pic2)
        splitterEvent(event);
    else if ((watched == rtfs->viewport() || watched == rtf2->viewport()) &&
             event->type() == QEvent::MouseMove && !m_dragging)
        pic2->unsetCursor();
    return QWidget::eventFilter(watched, event);
}

// A press anywhere on pic2 starts a drag. Moves without a drag set m_sizing when the pointer lies
// within 50 twips right of the name pane's edge and within its height, and show the sizing cursor
// there. Moves during a sizing drag draw pic at the pointer. Each release ends the drag.
void frmPhotoCheck::splitterEvent(QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return;
    // The coordinates are relative to pic2, the same space rtfs is placed in.
    const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
    const int y = static_cast<QMouseEvent*>(event)->position().toPoint().y();
    const int edge = rtfs->x() + rtfs->width();
    if (type == QEvent::MouseButtonPress) {
        m_dragging = true;
    } else if (type == QEvent::MouseMove && !m_dragging) {
        m_sizing =
            x > edge && x < edge + Twips::toPixelsX(50) && y > rtfs->y() && y < rtfs->y() + rtfs->height();
        if (m_sizing)
            pic2->setCursor(Qt::SizeHorCursor);
        else
            pic2->unsetCursor();
    } else if (type == QEvent::MouseMove && m_sizing) {
        pic->setGeometry(x, rtfs->y(), Twips::toPixelsX(kSplitterWidth), rtfs->height());
        pic->show();
        pic->raise();
    } else if (type == QEvent::MouseButtonRelease) {
        if (m_sizing && m_dragging) {
            // rtfs starts at pic2's left edge, so the pointer's x becomes the pane width. A
            // pointer dragged past the left edge gives 0.
            rtfs->resize(std::max(0, x), rtfs->height());
            pic->hide();
            m_sizing = false;
            pic2->unsetCursor();
            layoutControls();
        }
        m_dragging = false;
    }
}

void frmPhotoCheck::closeEvent(QCloseEvent* event) {
    m_catalogue.close();
    // A minimized window leaves the stored size and position as they were. Otherwise the geometry
    // is saved in twips, rounded to whole numbers.
    if (!isMinimized()) {
        using namespace Settings::Keys;
        Settings::writeNumber(frmPCWid.section, frmPCWid.name, std::round(widthTwips(this)));
        Settings::writeNumber(frmPCTop.section, frmPCTop.name, std::round(topTwips(this)));
        Settings::writeNumber(frmPCHei.section, frmPCHei.name, std::round(heightTwips(this)));
        Settings::writeNumber(frmPCLef.section, frmPCLef.name, std::round(leftTwips(this)));
    }
    QWidget::closeEvent(event);
}

void showPhotoCheck(FormHolder<frmPhotoCheck>& holder) {
    // The file is checked only when no window is loaded. A window that is already made is shown
    // even if the file has gone since.
    if (!holder.isLoaded() && !frmPhotoCheck::catalogueExists()) {
        msgBox(QStringLiteral("Before you can search your database for certain photos you must first create "
                              "the database. Choose Tools>>Catalog All Photos to create this database then "
                              "come back here to search."));
        return;
    }
    frmPhotoCheck* window = holder.get();
    window->show();
    window->raise();
    window->activateWindow();
}

void showPhotoCheck() {
    // One holder serves the whole program and is made on the first call. The window is made
    // through it only when it is first needed.
    static FormHolder<frmPhotoCheck> holder([] { return new frmPhotoCheck; });
    showPhotoCheck(holder);
}
