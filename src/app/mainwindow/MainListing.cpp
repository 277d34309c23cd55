// The remote list: filling it from a listing, and moving through the server's directories.
#include "app/mainwindow/frmMain.h"

#include "app/mainwindow/RemoteListing.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/TempDirectory.h"
#include "platform/Wait.h"
#include "remote/Inet.h"
#include "remote/RemotePath.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {
constexpr int kSkipped = 87;

// The message of DoLV and DoChangeDirUP for an error they do not skip.
void reportListError(const AppError& error, const QString& procedure, const QString& email) {
    msgBox(error.description() + QStringLiteral(" in frmMain, while performing ") + procedure +
           QStringLiteral(", write this down and email me at ") + email + QStringLiteral(" for a fix."));
}
} // namespace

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
        LV->addTopLevelItems(items);
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        if (error.number() != kSkipped)
            reportListError(error, QStringLiteral("DoLV"), supportEmail());
    }
}

void frmMain::listDirectory(const QString& path) {
    m_inet->Execute(FtpCommand::list(path));
    QString listing = fetchListing();
    DoLV(listing);
}

void frmMain::openEntry(const QString& entry) {
    try {
        setCursor(Qt::WaitCursor);
        Wait::letEventsRun();
        QFile::remove(gTempDir + QStringLiteral("temp.jpg"));
        QFile::remove(gTempDir + QStringLiteral("temp.txt"));
        if (entry.endsWith(QLatin1Char('/')))
            enterDirectory(entry);
        else
            showRemoteFile(entry);
        setCursor(Qt::ArrowCursor);
        sbPanel1->setText(QStringLiteral("Idle"));
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        msgBox(QStringLiteral("Error ") + QString::number(error.number()) + QLatin1Char(' ') +
               error.description() + QStringLiteral(" occurred in lst.MouseDown"));
        setCursor(Qt::ArrowCursor);
    }
}

void frmMain::enterDirectory(const QString& entry) {
    if (entry.startsWith(QStringLiteral("../")) || entry.startsWith(QStringLiteral("./")))
        txtDir->clear();
    const QString path = RemotePath::join(txtDir->text(), entry);
    m_inet->Execute(FtpCommand::list(path));
    txtDir->setText(path);
    QString listing = fetchListing();
    DoLV(listing);
}

void frmMain::DoChangeDirUP() {
    try {
        // The directory box holds a path relative to the session's directory. Moving the session
        // up as well would make that path point elsewhere whenever the login directory is not the
        // server's root, so the session itself moves up only from the top of the box's path.
        if (txtDir->text().isEmpty()) {
            m_inet->Execute(FtpCommand::cdup());
            waitForInet();
        }
        const QString parent = RemotePath::parent(txtDir->text());
        m_inet->Execute(FtpCommand::list(parent));
        waitForInet();
        txtDir->setText(parent);
        // Read whole: a long directory is never cut after "Up".
        QString listing = fetchListing();
        DoLV(listing);
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        if (error.number() != kSkipped)
            reportListError(error, QStringLiteral("DoChangeDirUP"), supportEmail());
    }
}
