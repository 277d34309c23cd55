/*
 * Lists and walks the remote server for the transfer window through its Inet control. Connecting
 * sets the control's host, user, password, port and time-out, then lists the start directory.
 * Every listing text goes through DoLV. DoLV takes the control's listing facts, which listedSize
 * reads, and rebuilds the tree with directories before files. Entering and going up run as an
 * InetOperation: RemoteNavigation returns the new directory for txtRemDir and fills the listing
 * passed to DoLV. Errors are reported by guarded, with this module's name and a procedure name.
 */
#include "transfer/RemotePane.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/OptionValues.h"
#include "platform/Settings.h"
#include "remote/ConnectReport.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/RemoteListing.h"
#include "remote/RemoteNavigation.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>

namespace {
// Module name that guarded reports errors under.
const QString kModule = QStringLiteral("frmTransfer");
// Error number for which DoLV shows no message.
constexpr int kSkipped = 87;
// Request time-out given to the control when it connects.
constexpr int kConnectTimeout = 60;

// Maps a listing key to one of the style's standard icons; any key not named here gets the file
// icon.
QIcon makeImage(const QString& key) {
    QStyle* style = QApplication::style();
    if (key == QLatin1String("file"))
        return style->standardIcon(QStyle::SP_DirIcon);
    if (key == QLatin1String("cgi"))
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    if (key == QLatin1String("ie"))
        return style->standardIcon(QStyle::SP_FileDialogInfoView);
    return style->standardIcon(QStyle::SP_FileIcon);
}

// The style draws an icon anew on every request: one per key is made once per list fill.
QIcon imageFor(const QString& key, QHash<QString, QIcon>& made) {
    // The first item with a key makes its icon; later items with the same key reuse it from
    // `made`.
    auto found = made.find(key);
    if (found == made.end())
        found = made.insert(key, makeImage(key));
    return *found;
}
} // namespace

RemotePane::RemotePane(QTreeWidget* lvRem, QLineEdit* txtRemDir, QLabel* lblRemServ, Inet& inet,
                       QWidget* window)
    : QObject(window), m_list(lvRem), m_dir(txtRemDir), m_server(lblRemServ), m_inet(inet), m_window(window) {
    // One column, and no root decoration, because every entry is a flat top-level item.
    m_list->setHeaderLabels({QStringLiteral("Name")});
    m_list->setRootIsDecorated(false);
}

void RemotePane::showServer() {
    m_server->setText(QStringLiteral("Remote Server = ") + m_inet.RemoteHost());
}

QString RemotePane::directory() const {
    return m_dir->text();
}

void RemotePane::DoLvRemHeaderGrab(QString& remHost, QString& logId, QString& pass, QString& initDir,
                                   QString& useDefault, int port) {
    // The operation exists before the control is set up, so both the settings and the first
    // listing run inside it.
    try {
        m_window->setCursor(Qt::WaitCursor);
        InetOperation operation(m_inet);
        ConnectReport::fillFromDefaultServer(remHost, logId, pass);
        // Compared exactly, so "yes" keeps the passed initDir. When it matches, initDir is
        // replaced by the stored default and the caller sees the change.
        if (useDefault == QLatin1String("Yes"))
            initDir = Settings::Keys::DefInitDir.read();
        m_inet.setAccessType(1);
        m_inet.setRequestTimeout(kConnectTimeout);
        m_inet.setRemotePort(port);
        m_inet.setProtocol(2);
        m_inet.setRemoteHost(remHost);
        m_inet.setUserName(logId);
        m_inet.setPassword(pass);
        DoLV(operation.list(initDir));
    } catch (const OperationCancelled&) {
        m_window->setCursor(Qt::ArrowCursor);
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        m_window->setCursor(Qt::ArrowCursor);
        ConnectReport::report(error, remHost, m_inet);
    }
}

void RemotePane::DoLV(const QString& text) {
    // Every listing reaches the list through here, just after the control fetched it.
    m_facts = m_inet.ListingFacts();
    try {
        // Cleared before parsing, so a listing that fails to parse leaves the list empty rather
        // than stale.
        m_list->clear();
        const ListingGroups groups = splitListing(text);
        QList<QTreeWidgetItem*> items;
        items.reserve(groups.directories.size() + groups.files.size());
        QHash<QString, QIcon> images;
        // Directory lines first, then file lines; each group keeps its listing order.
        for (const QStringList* group : {&groups.directories, &groups.files}) {
            for (const QString& line : *group) {
                auto* entry = new QTreeWidgetItem(QStringList{line});
                const QString key = getico(line, Qt::CaseSensitive);
                // The key is kept in the item's user data for readers of the list. Items keyed "5"
                // get no icon.
                entry->setData(0, Qt::UserRole, key);
                if (key != QLatin1String("5"))
                    entry->setIcon(0, imageFor(key, images));
                items << entry;
            }
        }
        // All items are added in one call instead of one at a time.
        m_list->addTopLevelItems(items);
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        // Errors numbered kSkipped pass silently; any other error shows its description with a
        // support address.
        if (error.number() != kSkipped)
            msgBox(
                error.description() +
                QStringLiteral(" in frmDownload, while performing DoLV, write this down and email me at ") +
                OptionValues::supportEmail() + QStringLiteral(" for a fix."));
    }
}

void RemotePane::refresh(InetOperation& operation) {
    // Lists the directory in txtRemDir inside the caller's operation, with no operation of its
    // own.
    DoLV(operation.list(m_dir->text()));
}

void RemotePane::refreshList() {
    // With no host set the control has never connected, so nothing is listed.
    if (m_inet.RemoteHost().isEmpty())
        return;
    guarded(kModule, QStringLiteral("DoLV"), [this] {
        InetOperation operation(m_inet);
        refresh(operation);
    });
}

void RemotePane::enterDirectory(const QString& entry) {
    guarded(kModule, QStringLiteral("lvRem_DblClick"), [&] {
        InetOperation operation(m_inet);
        m_window->setCursor(Qt::WaitCursor);
        operation.letEventsRun();
        QString listing;
        // The new directory is shown before its listing fills the tree.
        m_dir->setText(RemoteNavigation::enter(operation, m_dir->text(), entry, listing));
        DoLV(listing);
        m_window->setCursor(Qt::ArrowCursor);
    });
}

void RemotePane::goUp() {
    guarded(kModule, QStringLiteral("cmdUp_Click"), [&] {
        InetOperation operation(m_inet);
        QString listing;
        m_dir->setText(RemoteNavigation::up(operation, m_dir->text(), listing));
        DoLV(listing);
    });
}

QStringList RemotePane::selectedNames() const {
    QStringList names;
    // Walks the top-level items in order, so the names come in list order.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            names << m_list->topLevelItem(i)->text(0);
    }
    return names;
}

void RemotePane::clearSelection() {
    m_list->clearSelection();
}
