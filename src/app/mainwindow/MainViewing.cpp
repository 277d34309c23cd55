// The viewing area: photos with their scroll bars, text, and HTML as a web page.
#include "app/mainwindow/frmMain.h"

#include "app/mainwindow/FittedPhoto.h"
#include "platform/AppError.h"
#include "platform/ErrorReport.h"
#include "platform/FixedFormats.h"
#include "platform/ScreenSize.h"
#include "platform/Settings.h"
#include "platform/TempDirectory.h"
#include "platform/Twips.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/RemoteListing.h"
#include "remote/RemotePath.h"
#include "viewer/PhotoReader.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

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
        showPhotoView();
        const QString local = gTempDir + QStringLiteral("temp.jpg");
        TempDirectory::discard(local); // a planted link is removed, never written through
        fetchFile(operation, remote, local, entry);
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
    fetchFile(operation, remote, local, entry);
    rtf->setPlainText(readText(local));
    setWindowTitle(QStringLiteral("Picture Viewer - Viewing ") + entry);
    if (wb->isVisible())
        DoShowBrowser();
}

void frmMain::fetchFile(InetOperation& operation, const QString& remote, const QString& local,
                        const QString& entry) {
    const quint64 id = ++m_lastFetchId;
    m_fetchId = id;
    m_fetchEntry = entry;
    actCancelFetch->setEnabled(true);
    sbPanelFetch->setText(QStringLiteral("Fetching ") + entry);
    // A fetch replaced or cancelled meanwhile leaves the status to the one that runs now.
    const auto ended = qScopeGuard([this, id] {
        if (m_fetchId != id)
            return;
        m_fetchId = 0;
        m_fetchEntry.clear();
        actCancelFetch->setEnabled(false);
        sbPanelFetch->clear();
    });
    operation.run(FtpCommand::getWithSize(remote, local));
}

void frmMain::showFetchProgress(qint64 done, qint64 total) {
    if (m_fetchId == 0)
        return;
    QString text =
        QStringLiteral("Fetching ") + m_fetchEntry + QStringLiteral(": ") + FixedFormats::grouped(done);
    if (total >= 0)
        text += QStringLiteral(" of ") + FixedFormats::grouped(total);
    sbPanelFetch->setText(text + QStringLiteral(" bytes"));
}

void frmMain::cancelFetch() {
    if (m_fetchId == 0)
        return;
    m_fetchId = 0;
    m_fetchEntry.clear();
    actCancelFetch->setEnabled(false);
    sbPanelFetch->clear();
    // The operation mechanism's cancel: the control is free at once, and the fetch's frame unwinds
    // silently when it runs again.
    m_inet->operations().cancel();
}

void frmMain::showPhoto(const QString& path, const QString& entry) {
    // The content decides the format: every photo arrives under the name temp.jpg.
    QSize full;
    const QImage image = m_fitToWindow ? m_fitted->load(path, pic1->size(), &full) : PhotoReader::read(path);
    if (image.isNull()) {
        if (!QFile::exists(path))
            throw AppError(ErrorNumber::FileNotFound);
        throw AppError(ErrorNumber::InvalidCall, entry.isEmpty()
                                                     ? QStringLiteral("Invalid picture")
                                                     : QStringLiteral("Invalid picture '%1'").arg(entry));
    }
    if (!m_fitToWindow) {
        full = image.size();
        m_fitted->clear();
    }
    m_photoPath = path;
    m_photoSize = full;
    setPhotoPicture(image);
    nfo.ReadImageInfo(path);
    setPhotoScrollRanges();
    pic->move(0, 0);
    pic->show();
    CheckScrNeedAbility();
    sbPanel1->setText(QStringLiteral("Idle"));
}

void frmMain::setPhotoPicture(const QImage& image) {
    pic->setPicture(QPixmap::fromImage(image));
}

void frmMain::showPhotoView() {
    rtf->hide();
    cmdChangeView->hide();
    wb->hide();
    pic1->show();
    cmdFiller->show();
    scrb->setVisible(!m_fitToWindow);
    scrbV->setVisible(!m_fitToWindow);
}

void frmMain::setPhotoScrollRanges() {
    // A fitted photo shows whole: nothing to scroll.
    const QSize range = m_fitToWindow ? QSize(0, 0) : m_photoSize;
    scrb->setMaximum(qRound(Twips::fromPixelsX(range.width())));
    scrbV->setMaximum(qRound(Twips::fromPixelsY(range.height())));
}

void frmMain::refitPhoto() {
    if (!m_fitToWindow || !m_fitted->holdsPhoto())
        return;
    // The picture at hand stands in, stretched, until the smooth one at this size comes.
    pic->resize(m_fitted->follow(pic1->size()));
}

void frmMain::setFitToWindow(bool fit) {
    guarded(kModule, QStringLiteral("mnuFitToWindow_Click"), [this, fit] {
        m_fitToWindow = fit;
        Settings::Keys::frmMainFitPhoto.write(fit ? QStringLiteral("Yes") : QStringLiteral("No"));
        mnuFitToWindow->setChecked(fit);
        if (QAction* button = toolbarButton(QStringLiteral("fit")))
            button->setChecked(fit);
        if (!pic1->isHidden())
            showPhotoView();
        if (m_photoPath.isEmpty() || pic->pixmap().isNull())
            return;
        // The shown photo follows at once; a file gone since leaves it as it is.
        QSize full;
        const QImage image =
            fit ? m_fitted->load(m_photoPath, pic1->size(), &full) : PhotoReader::read(m_photoPath);
        if (image.isNull())
            return;
        if (!fit)
            m_fitted->clear();
        setPhotoPicture(image);
        scrb->setValue(0);
        scrbV->setValue(0);
        pic->move(0, 0);
        setPhotoScrollRanges();
        CheckScrNeedAbility();
    });
}

void frmMain::CheckScrNeedAbility() {
    guarded(kModule, QStringLiteral("CheckScrNeedAbility"), [this] {
        // The shown photo's own size: the header reader's for the formats it reads, and the
        // decoder's for the others.
        const bool scrolls = !m_fitToWindow;
        scrbV->setEnabled(scrolls && pic1->height() <= m_photoSize.height());
        scrb->setEnabled(scrolls && pic1->width() <= m_photoSize.width());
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
        // The photo's own size, also when it is shown fitted: the window grows to show it whole.
        const double picWidth = Twips::fromPixelsX(m_photoSize.width());
        const double picHeight = Twips::fromPixelsY(m_photoSize.height());
        pic1->resize(m_photoSize);
        QSize wanted(Twips::toPixelsX(m_lvWidth + picWidth + 100),
                     Twips::toPixelsY(m_layout.lv.height + picHeight));
        // Never beyond the available area of the screen the window is on: the photo then scrolls.
        const QRect screen = ScreenSize::availableGeometry(this);
        const QSize frame = frameGeometry().size() - size();
        wanted = wanted.boundedTo(screen.size() - frame);
        resize(wanted);
        const QRect placed = frameGeometry();
        move(std::clamp(placed.x(), screen.left(),
                        std::max(screen.left(), screen.right() + 1 - placed.width())),
             std::clamp(placed.y(), screen.top(),
                        std::max(screen.top(), screen.bottom() + 1 - placed.height())));
        runLayoutPass();
    });
}

void frmMain::showLocalPhoto(const QString& path) {
    // The picture is read first: a file that is no picture leaves the viewing area as it was.
    showPhoto(path, {});
    showPhotoView();
    setWindowTitle(QStringLiteral("Corvala - Viewing ") + QDir::toNativeSeparators(path));
    CheckScrNeedAbility();
}
