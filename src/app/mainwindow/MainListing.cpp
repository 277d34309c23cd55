// The remote list: filling it from a listing, and moving through the server's directories.
#include "app/mainwindow/frmMain.h"

#include "app/mainwindow/MainThumbnails.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/OptionValues.h"
#include "platform/TempDirectory.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/RemoteListing.h"
#include "remote/RemoteNavigation.h"
#include "remote/RemotePath.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {
// Errors with number 87 are passed over silently by DoLV, DoChangeDirUP and refreshList. All other
// errors go to reportListError.
constexpr int kSkipped = 87;

// The message of DoLV and DoChangeDirUP for an error they do not skip.
void reportListError(const AppError& error, const QString& procedure, const QString& email) {
    msgBox(error.description() + QStringLiteral(" in frmMain, while performing ") + procedure +
           QStringLiteral(", write this down and email me at ") + email + QStringLiteral(" for a fix."));
}
} // namespace

// Replaces the list with one entry per line: directories first, then files, as splitListing groups
// them. The caller's string is emptied. Icons come from ImageList3 by getico's key, and an unknown
// key leaves the entry without an icon.
void frmMain::DoLV(QString& text) {
    try {
        LV->clear();
        const ListingGroups groups = splitListing(text);
        text.clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(groups.directories.size() + groups.files.size());
        for (const QStringList* group : {&groups.directories, &groups.files}) {
            for (const QString& line : *group) {
                auto* entry = new QTreeWidgetItem(QStringList{line});
                const QString key = getico(line);
                if (ImageList3.contains(key))
                    entry->setIcon(0, ImageList3.icon(key));
                items << entry;
            }
        }
        // All entries are added in one call, and then the thumbnails are told that the list has
        // changed.
        LV->addTopLevelItems(items);
        m_thumbnails->listed();
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        if (error.number() != kSkipped)
            reportListError(error, QStringLiteral("DoLV"), OptionValues::supportEmail());
    }
}

void frmMain::listDirectory(InetOperation& operation, const QString& path) {
    QString listing = operation.list(path);
    DoLV(listing);
}

void frmMain::openEntry(const QString& entry) {
    // A double-click on another entry replaces the fetch in progress; on the same entry it goes on.
    if (m_fetchId != 0) {
        if (entry == m_fetchEntry)
            return;
        cancelFetch();
    }
    try {
        InetOperation operation(*m_inet);
        // Leaving the directory: its thumbnails stop at once, before any event runs.
        if (entry.endsWith(QLatin1Char('/')))
            m_thumbnails->stopFill();
        setCursor(Qt::WaitCursor);
        operation.letEventsRun();
        // The temp files of the previous entry are removed before either a directory or a file is
        // opened.
        QFile::remove(gTempDir + QStringLiteral("temp.jpg"));
        QFile::remove(gTempDir + QStringLiteral("temp.txt"));
        // A trailing slash marks a directory entry.
        if (entry.endsWith(QLatin1Char('/')))
            enterDirectory(operation, entry);
        else
            showRemoteFile(operation, entry);
        setCursor(Qt::ArrowCursor);
        sbPanel1->setText(QStringLiteral("Idle"));
    } catch (const OperationCancelled&) {
        setCursor(Qt::ArrowCursor);
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        msgBox(QStringLiteral("Error ") + QString::number(error.number()) + QLatin1Char(' ') +
               error.description() + QStringLiteral(" occurred in lst.MouseDown"));
        setCursor(Qt::ArrowCursor);
    }
}

void frmMain::enterDirectory(InetOperation& operation, const QString& entry) {
    QString listing;
    // The box's path and the entry give the new path, and the listing is filled on the way.
    txtDir->setText(RemoteNavigation::enter(operation, txtDir->text(), entry, listing));
    DoLV(listing);
}

void frmMain::DoChangeDirUP() {
    try {
        InetOperation operation(*m_inet);
        // Going up leaves the directory, so its thumbnails stop before the command runs.
        m_thumbnails->stopFill();
        QString listing;
        txtDir->setText(RemoteNavigation::up(operation, txtDir->text(), listing));
        DoLV(listing);
    } catch (const OperationCancelled&) {
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        if (error.number() != kSkipped)
            reportListError(error, QStringLiteral("DoChangeDirUP"), OptionValues::supportEmail());
    }
}

void frmMain::refreshList() {
    // With no remote host set, a refresh does nothing.
    if (m_inet->RemoteHost().isEmpty())
        return;
    try {
        InetOperation operation(*m_inet);
        listDirectory(operation, txtDir->text());
    } catch (const OperationCancelled&) {
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        // Errors are reported under the name DoLV, like the listing itself.
        if (error.number() != kSkipped)
            reportListError(error, QStringLiteral("DoLV"), OptionValues::supportEmail());
    }
}
