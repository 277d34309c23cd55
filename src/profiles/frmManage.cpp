/*
 * Builds the profile manager: fixed-size controls placed in twips, a QStandardItemModel with one
 * row per stored profile (row id first) and a QDataWidgetMapper that binds the five boxes to the
 * current row with manual submit. The constructor creates the controls and then loads. Without
 * profiles.mdb the load only sets m_nothingToManage, which showProfileManager checks so that it
 * unloads the window instead of showing it. Update writes the boxes to the row id of the current
 * model row and then submits the mapper into the model. Delete removes that row id and reloads the
 * whole model.
 */
#include "profiles/frmManage.h"

#include "database/DatabaseErrors.h"
#include "platform/CommandIcons.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/FormControls.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/Wait.h"
#include "platform/WindowKeys.h"
#include "profiles/PasswordBox.h"
#include "profiles/ProfileStore.h"
#include "profiles/RecordNavigator.h"
#include "profiles/WindowShowing.h"

#include <QDataWidgetMapper>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

namespace {
const QString kModule = QStringLiteral("frmManage");

// Columns of the model behind the navigator.
enum Column { RowId, ProfName, ServerIp, LogId, Pass, InitDir, ColumnCount };

// Runs one step of the delete; its failure is ignored and the next step runs.
template <typename Step> void ignoringErrors(Step&& step) {
    try {
        step();
    } catch (...) {
    }
}
} // namespace

frmManage::frmManage(QWidget* owner)
    : FormDialog(owner,
                 Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmManage"));
    setWindowTitle(QStringLiteral("Manage your profiles"));
    createControls();
    formLoad();
    TextFit::fitWindow(this);
}

frmManage::~frmManage() {
    cutOwnConnections(this);
}

void frmManage::createControls() {
    Frame1 = named(new QGroupBox(QStringLiteral("Profiles"), this), "Frame1");
    Label3 = named(new QLabel(QStringLiteral("Profile Name"), Frame1), "Label3");
    txtProfName = named(new QLineEdit(Frame1), "txtProfName");
    Label1 = named(new QLabel(QStringLiteral("Server Address"), Frame1), "Label1");
    txtFTPSer = named(new QLineEdit(Frame1), "txtFTPSer");
    Label2 = named(new QLabel(QStringLiteral("Login ID"), Frame1), "Label2");
    txtLoginID = named(new QLineEdit(Frame1), "txtLoginID");
    Label6 = named(new QLabel(QStringLiteral("Pass"), Frame1), "Label6");
    txtPass = named(new PasswordBox(Frame1), "txtPass");
    Label4 = named(new QLabel(QStringLiteral("Initial remote dir"), Frame1), "Label4");
    txtIniDir = named(new QLineEdit(Frame1), "txtIniDir");
    // The record buttons sit between the fields and the commands: made first, Tab reaches them there.
    dat = named(new RecordNavigator(this), "dat");
    cmdUpdate = named(new QPushButton(QStringLiteral("Update"), this), "cmdUpdate");
    cmdDelete = named(new QPushButton(QStringLiteral("Delete"), this), "cmdDelete");
    cmdCLose = named(new QPushButton(QStringLiteral("Close"), this), "cmdCLose");
    // Close is the default button, so Enter in a box closes the window; Update and Delete do not
    // become the default when they take focus.
    cmdCLose->setDefault(true);
    cmdUpdate->setAutoDefault(false);
    cmdDelete->setAutoDefault(false);

    placeTwips(Frame1, 120, 60, 4515, 2310);
    QLabel* labels[] = {Label3, Label1, Label2, Label6, Label4};
    QLineEdit* boxes[] = {txtProfName, txtFTPSer, txtLoginID, txtPass, txtIniDir};
    for (int i = 0; i < 5; ++i) {
        // Rows sit 390 twips apart from 270: the fifth box starts at 270 + 4*390 = 1830 and ends
        // at 2160, inside the frame's height of 2310.
        const double top = 270 + i * 390;
        placeTwips(labels[i], 120, top + 30, 1680, 255);
        placeTwips(boxes[i], 1860, top, 2535, 330);
    }
    placeTwips(dat, 120, 2460, 4515, 330);
    QPushButton* buttons[] = {cmdUpdate, cmdDelete, cmdCLose};
    for (int i = 0; i < 3; ++i)
        placeTwips(buttons[i], 120 + i * 1560, 2910, 1395, 390);
    setFixedSize(Twips::toPixelsX(4755), Twips::toPixelsY(3570));

    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setModel(m_model);
    // ManualSubmit keeps edits in the boxes only until Update calls submit; moving to another row
    // re-reads the model and drops them.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->addMapping(txtProfName, ProfName);
    m_mapper->addMapping(txtFTPSer, ServerIp);
    m_mapper->addMapping(txtLoginID, LogId);
    m_mapper->addMapping(txtPass, Pass); // through its user property: the password, not the stars
    m_mapper->addMapping(txtIniDir, InitDir);

    connect(dat, &RecordNavigator::toFirst, m_mapper, &QDataWidgetMapper::toFirst);
    connect(dat, &RecordNavigator::toPrevious, m_mapper, &QDataWidgetMapper::toPrevious);
    connect(dat, &RecordNavigator::toNext, m_mapper, &QDataWidgetMapper::toNext);
    connect(dat, &RecordNavigator::toLast, m_mapper, &QDataWidgetMapper::toLast);
    connect(cmdUpdate, &QPushButton::clicked, this, &frmManage::cmdUpdateClick);
    connect(cmdDelete, &QPushButton::clicked, this, &frmManage::cmdDeleteClick);
    connect(cmdCLose, &QPushButton::clicked, this, &frmManage::cmdCLoseClick);
    WindowKeys::onEscape(this, cmdCLose);
    // The mapper's delegate takes Escape in a bound box to undo its edit, so the window never saw it:
    // in a box too Escape closes, as Close does (which drops unsaved edits as well).
    for (QWidget* box :
         std::initializer_list<QWidget*>{txtProfName, txtFTPSer, txtLoginID, txtPass, txtIniDir})
        WindowKeys::onEscape(box, cmdCLose);
}

void frmManage::formLoad() {
    try {
        setWindowIcon(commandIcon(CommandIcon::Database));
        dat->setCaption(QStringLiteral("Profiles"));
        if (!ProfileStore::fileExists()) {
            msgBox(QStringLiteral("You have not saved any profiles to manage."));
            m_nothingToManage = true;
            return;
        }
        refresh();
    } catch (...) {
        msgBox(toAppError(std::current_exception()).description() +
               QStringLiteral(" in formload for formManage"));
    }
}

void frmManage::refresh() {
    // The model is emptied first, so a reload after Delete does not stack a second copy of the
    // rows.
    m_model->removeRows(0, m_model->rowCount());
    for (const Profile& p : ProfileStore::load()) {
        QList<QStandardItem*> row;
        row.reserve(ColumnCount);
        for (const QString& value :
             {QString::number(p.rowId), p.name, p.server, p.login, p.password, p.initDir})
            row.append(new QStandardItem(value));
        m_model->appendRow(row);
    }
    if (m_model->rowCount() > 0) {
        m_mapper->toFirst();
    } else {
        // No row to show: the boxes are emptied.
        m_mapper->setCurrentIndex(-1);
        for (QLineEdit* box : {txtProfName, txtFTPSer, txtLoginID, txtIniDir})
            box->clear();
        // The password box is emptied through setPassword, which keeps its hidden value and its
        // stars in step.
        txtPass->setPassword(QString());
    }
}

int frmManage::rowCount() const {
    return m_model->rowCount();
}

int frmManage::currentRow() const {
    // With an empty model, -1 is returned whatever index the mapper still holds.
    return m_model->rowCount() > 0 ? m_mapper->currentIndex() : -1;
}

void frmManage::cmdUpdateClick() {
    guarded(kModule, QStringLiteral("cmdUpdate_Click"), [this] {
        const int row = currentRow();
        // No row means nothing to write; the error is handled by guarded like any failure of the
        // write.
        if (row < 0)
            throw DatabaseError::make(DatabaseError::NoCurrentRecord);
        Profile p;
        // The row id comes from the unbound column, so the write reaches this profile even when
        // another shares its name or server.
        p.rowId = m_model->item(row, RowId)->text().toLongLong();
        p.name = txtProfName->text();
        p.server = txtFTPSer->text();
        p.login = txtLoginID->text();
        p.password = txtPass->password();
        p.initDir = txtIniDir->text();
        // The store is written before submit, so a failed write skips the submit, leaves the model
        // row as it was and keeps the edits in the boxes.
        ProfileStore::update(p);
        // The row now holds what was written.
        m_mapper->submit();
    });
}

void frmManage::cmdDeleteClick() {
    if (msgBox(QStringLiteral("Are you sure you want to delete this profile?"), MsgButtons::YesNo,
               MsgIcon::Question, QStringLiteral("Please Confirm ... "), this) != MsgAnswer::Yes)
        return;
    // Only the profile shown goes, even when others share its server.
    ignoringErrors([this] {
        const int row = currentRow();
        if (row >= 0)
            ProfileStore::remove(m_model->item(row, RowId)->text().toLongLong());
    });
    // Events are let run between the delete and the reload; each step's failure is swallowed, so
    // the reload still runs.
    ignoringErrors([] { Wait::letEventsRun(); });
    // The reload shows the first remaining profile, or empty boxes when none is left.
    ignoringErrors([this] { refresh(); });
}

void frmManage::cmdCLoseClick() {
    guarded(kModule, QStringLiteral("cmdCLose_Click"), [this] { close(); });
}

void showProfileManager(FormHolder<frmManage>& holder, bool modal) {
    frmManage* manager = holder.get();
    // get() builds the window, whose load has already told the user when profiles.mdb is missing;
    // such a window is unloaded instead of shown.
    if (manager->nothingToManage()) {
        holder.unload();
        return;
    }
    showWindow(manager, modal);
}
