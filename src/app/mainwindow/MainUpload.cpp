// Changes to the server from the main window: delete the selected entry, upload dropped files.
#include "app/mainwindow/frmMain.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/RemoteListing.h"
#include "remote/RemotePath.h"
#include "transfer/CutTransfers.h"
#include "transfer/TransferQueue.h"

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace {
const QString kModule = QStringLiteral("frmMain");
}

void frmMain::DoDeleteFile() {
    guarded(kModule, QStringLiteral("DoDeleteFile"), [this] {
        QTreeWidgetItem* selected = LV->currentItem();
        if (!selected)
            return;
        const QString entry = selected->text(0);
        // Refused while another operation runs, before the question.
        InetOperation operation(*m_inet);
        if (msgBox(QStringLiteral("Are you sure you want to delete ") + entry + QLatin1Char('?'),
                   MsgButtons::YesNo, MsgIcon::Question,
                   QStringLiteral("Please confirm ...")) != MsgAnswer::Yes)
            return;
        operation.run(FtpCommand::remove(RemotePath::join(txtDir->text(), entry)));
        listDirectory(operation, txtDir->text());
    });
}

void frmMain::uploadDroppedFiles(const QStringList& localPaths) {
    // Dropped while a drop's files are sent: it waits its turn, and that drop's frame sends it; this
    // frame returns at once, so nothing waits inside another's wait.
    if (m_dropping) {
        m_dropQueue->append({true, localPaths, {}, {}});
        return;
    }
    m_dropping = true;
    QStringList next = localPaths;
    for (;;) {
        // An error or a cancel (Disconnect, Exit) ends what waits too.
        if (!sendDroppedFiles(next))
            m_dropQueue->clear();
        if (m_dropQueue->isEmpty())
            break;
        next = m_dropQueue->takeFirst().names;
    }
    m_dropping = false;
}

bool frmMain::sendDroppedFiles(const QStringList& localPaths) {
    return guarded(kModule, QStringLiteral("LV_OLEDragDrop"), [this, &localPaths] {
        InetOperation operation(*m_inet);
        {
            // Only the files' transfers are tried again; the listing after them reports as ever.
            CutTransfers cuts({m_inet});
            for (const QString& path : localPaths) {
                sbPanel1->setText(QStringLiteral("Sending:\r\n") + path);
                const QString remote = RemotePath::join(txtDir->text(), uploadName(path));
                setCursor(Qt::WaitCursor);
                cuts.run(operation, FtpCommand::put(path, remote), path);
                msgBox(QStringLiteral("PUT ") + path + QLatin1Char(' ') + remote);
            }
            cuts.report(this);
        }
        listDirectory(operation, txtDir->text());
    });
}

bool frmMain::handleListDrop(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList files;
        if (drop->mimeData()->hasUrls()) {
            for (const QUrl& url : drop->mimeData()->urls()) {
                if (url.isLocalFile())
                    files << url.toLocalFile();
            }
        }
        drop->acceptProposedAction();
        // The upload runs after the drop has returned, so the other program's drag ends at once.
        QTimer::singleShot(0, this, [this, files] { uploadDroppedFiles(files); });
        return true;
    }
    default:
        return false;
    }
}
