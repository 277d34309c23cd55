// The viewing area: photos with their scroll bars, text, and HTML as a web page.
#include "app/mainwindow/frmMain.h"

#include "platform/AppError.h"
#include "platform/ErrorReport.h"
#include "platform/TempDirectory.h"
#include "platform/Twips.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/RemoteListing.h"
#include "remote/RemotePath.h"
#include "viewer/PhotoReader.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>

namespace {
const QString kModule = QStringLiteral("frmMain");

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::FileNotFound);
    return QString::fromUtf8(file.readAll());
}
} // namespace

void frmMain::showRemoteFile(InetOperation& operation, const QString& entry) {
    const RemoteFileKind kind = remoteFileKind(entry);
    if (kind == RemoteFileKind::None)
        return;
    const QString remote = RemotePath::join(txtDir->text(), entry);
    if (kind == RemoteFileKind::Photo) {
        rtf->hide();
        cmdChangeView->hide();
        wb->hide();
        for (QWidget* w : {pic1, static_cast<QWidget*>(scrb), static_cast<QWidget*>(scrbV),
                           static_cast<QWidget*>(cmdFiller)})
            w->show();
        const QString local = gTempDir + QStringLiteral("temp.jpg");
        TempDirectory::discard(local); // a planted link is removed, never written through
        operation.run(FtpCommand::get(remote, local));
        showPhoto(local, entry);
        setWindowTitle(QStringLiteral("Corvala - Viewing ") + entry);
        return;
    }
    rtf->show();
    cmdChangeView->setVisible(kind == RemoteFileKind::Html);
    for (QWidget* w :
         {pic1, static_cast<QWidget*>(scrb), static_cast<QWidget*>(scrbV), static_cast<QWidget*>(cmdFiller)})
        w->hide();
    const QString local = gTempDir + QStringLiteral("temp.txt");
    TempDirectory::discard(local);
    operation.run(FtpCommand::get(remote, local));
    rtf->setPlainText(readText(local));
    setWindowTitle(QStringLiteral("Picture Viewer - Viewing ") + entry);
    if (wb->isVisible())
        DoShowBrowser();
}

void frmMain::showPhoto(const QString& path, const QString&) {
    // The content decides the format: a GIF arrives under the name temp.jpg.
    const QImage image = PhotoReader::read(path);
    if (image.isNull())
        throw AppError(QFile::exists(path) ? ErrorNumber::InvalidCall : ErrorNumber::FileNotFound,
                       QFile::exists(path) ? QStringLiteral("Invalid picture") : QString());
    pic->setPixmap(QPixmap::fromImage(image));
    pic->resize(image.size());
    nfo.ReadImageInfo(path);
    scrb->setMaximum(qRound(Twips::fromPixelsX(image.width())));
    scrbV->setMaximum(qRound(Twips::fromPixelsY(image.height())));
    pic->move(0, 0);
    pic->show();
    CheckScrNeedAbility();
    sbPanel1->setText(QStringLiteral("Idle"));
}

void frmMain::CheckScrNeedAbility() {
    guarded(kModule, QStringLiteral("CheckScrNeedAbility"), [this] {
        scrbV->setEnabled(pic1->height() <= nfo.Height());
        scrb->setEnabled(pic1->width() <= nfo.Width());
    });
}

void frmMain::DoShowBrowser() {
    guarded(kModule, QStringLiteral("DoShowBrowser"), [this] {
        const QString page = gTempDir + QStringLiteral("temp.htm");
        if (!TempDirectory::writeFile(page, (rtf->toPlainText() + QLatin1Char('\n')).toUtf8()))
            throw AppError(ErrorNumber::PathFileAccess);
        wb->show();
        rtf->hide();
        if (QFile::exists(page)) {
            const QUrl url = QUrl::fromLocalFile(page);
            if (wb->source() == url)
                wb->reload(); // the same page holds a new text
            else
                wb->setSource(url);
            cmdChangeView->setText(QStringLiteral("View HTML"));
        }
    });
}

void frmMain::cmdChangeViewClick() {
    guarded(kModule, QStringLiteral("cmdChangeView_Click"), [this] {
        if (cmdChangeView->text().compare(QStringLiteral("View HTML"), Qt::CaseInsensitive) != 0) {
            DoShowBrowser();
            return;
        }
        wb->hide();
        rtf->setPlainText(readText(gTempDir + QStringLiteral("temp.htm")));
        rtf->show();
        cmdChangeView->setText(QStringLiteral("View as Webpage"));
    });
}

void frmMain::cmdFillerClick() {
    guarded(kModule, QStringLiteral("cmdFiller_Click"), [this] {
        if (pic->pixmap().isNull())
            return;
        const double picWidth = Twips::fromPixelsX(pic->width());
        const double picHeight = Twips::fromPixelsY(pic->height());
        pic1->resize(pic->size());
        resize(Twips::toPixelsX(m_lvWidth + picWidth + 100),
               Twips::toPixelsY(m_layout.lv.height + picHeight));
        runLayoutPass();
    });
}

void frmMain::showLocalPhoto(const QString& path) {
    // The picture is read first: a file that is no picture leaves the viewing area as it was.
    showPhoto(path, path);
    rtf->hide();
    cmdChangeView->hide();
    wb->hide();
    for (QWidget* w :
         {pic1, static_cast<QWidget*>(scrb), static_cast<QWidget*>(scrbV), static_cast<QWidget*>(cmdFiller)})
        w->show();
    setWindowTitle(QStringLiteral("Corvala - Viewing ") + QDir::toNativeSeparators(path));
    CheckScrNeedAbility();
}
