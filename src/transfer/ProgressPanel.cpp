/*
 * Builds and drives a progress panel placed in twips over its parent. It holds an animation, the
 * current step, the server state, a bar with a byte line, a list of running files and a queue with
 * a Remove button. ShowStart and ShowStop bracket its visibility. setFileProgress reports one
 * file, while beginTransfer followed by setTransferProgress reports a parallel transfer. Text goes
 * through PacedLabel wrappers and the bar through a Pacing object, and placeParts resizes the
 * panel to fit the running-file lines and the queue.
 */
#include "transfer/ProgressPanel.h"

#include "platform/AnimationPlayer.h"
#include "platform/Directories.h"
#include "platform/FormControls.h"
#include "platform/Pacing.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>

namespace {
// Links a kind given to ShowStart to the animation file it opens.
struct Clip {
    const char* kind;
    const char* file;
};
constexpr Clip kClips[] = {
    {"Sending", "FileCopy.avi"}, {"Download", "download.avi"}, {"Delete", "FileDel.avi"}};

// Decimal units, truncated: 9999 gives "9999 bytes", 10000 gives "10 KB", 9999999 gives "9999 KB",
// and 25000000 gives "25 MB".
QString byteText(qint64 bytes) {
    if (bytes < 10'000)
        return QString::number(bytes) + QStringLiteral(" bytes");
    if (bytes < 10'000'000)
        return QString::number(bytes / 1000) + QStringLiteral(" KB");
    return QString::number(bytes / 1'000'000) + QStringLiteral(" MB");
}

QString durationText(qint64 seconds) {
    // Minutes are not folded into hours: 75 gives "1:15" and 3700 gives "61:40".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// ", 1 MB/s, 0:12 left" for `done` of `total` bytes in `seconds`; "" while too early to tell.
QString speedText(qint64 done, qint64 total, double seconds) {
    // Under 0.2 s no speed is shown, so a tiny elapsed time cannot give a huge rate. For 2000000
    // bytes in 4 s the speed is 500000, giving ", 500 KB/s". With 6000000 bytes in all, 4000000 /
    // 500000 = 8 s adds ", 0:08 left".
    const double speed = seconds > 0.2 ? done / seconds : 0;
    if (speed <= 0)
        return {};
    QString text = QStringLiteral(", ") + byteText(qint64(speed)) + QStringLiteral("/s");
    // No time left is shown when the total is unknown (-1) or already reached.
    if (total > done)
        text += QStringLiteral(", ") + durationText(qint64((total - done) / speed)) + QStringLiteral(" left");
    return text;
}

constexpr double kPanelTop = 2985;
constexpr double kPanelHeight = 2385;
constexpr double kLineHeight = 255;
constexpr int kQueueRows = 4;
} // namespace

ProgressPanel::ProgressPanel(QWidget* parent) : QFrame(parent) {
    named(this, "picXfer");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0, 0, 128));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    setFrameShape(QFrame::Box);
    // Designed 5235 x 1905; the progress line and bar below the step make it a little taller.
    placeTwips(this, 1800, kPanelTop, 5235, kPanelHeight);

    ani = named(new AnimationPlayer(this), "ani");
    placeTwips(ani, 45, 525, 5085, 870);
    lblXfer = named(new QLabel(this), "lblXfer");
    QFont bold = lblXfer->font();
    bold.setBold(true);
    lblXfer->setFont(bold);
    placeTwips(lblXfer, 210, 210, 4900, 285);
    lblServStat = named(new QLabel(this), "lblServStat");
    placeTwips(lblServStat, 45, 1500, 3900, 285);
    cmdXferCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdXferCancel");
    placeTwips(cmdXferCancel, 4020, 1515, 1110, 285);
    barXfer = named(new QProgressBar(this), "barXfer");
    placeTwips(barXfer, 45, 1860, 5085, 195);
    barXfer->setTextVisible(false);
    lblXferBytes = named(new QLabel(this), "lblXferBytes");
    placeTwips(lblXferBytes, 45, 2085, 5085, 255);
    lblXferFiles = named(new QLabel(this), "lblXferFiles");
    lblXferFiles->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblXferFiles->hide();
    lstXferQueue = named(new QListWidget(this), "lstXferQueue");
    lstXferQueue->setSelectionMode(QAbstractItemView::SingleSelection);
    lstXferQueue->hide();
    cmdXferQueueRemove = named(new QPushButton(QStringLiteral("Remove"), this), "cmdXferQueueRemove");
    cmdXferQueueRemove->setToolTip(QStringLiteral("Take the selected transfer out of the queue"));
    cmdXferQueueRemove->hide();
    connect(cmdXferCancel, &QPushButton::clicked, this, &ProgressPanel::cancelClicked);
    connect(cmdXferQueueRemove, &QPushButton::clicked, this, [this] {
        if (const int row = lstXferQueue->currentRow(); row >= 0)
            Q_EMIT removeQueued(row);
    });
    m_step = new PacedLabel(lblXfer);
    m_serverState = new PacedLabel(lblServStat);
    m_bytes = new PacedLabel(lblXferBytes);
    m_files = new PacedLabel(lblXferFiles);
    // showBar only records the target range and value; this callback applies them, calling the
    // bar's setters only when they differ.
    m_barPacing = new Pacing(
        [this] {
            if (barXfer->maximum() != m_barMaximum)
                barXfer->setRange(0, m_barMaximum);
            if (barXfer->value() != m_barValue)
                barXfer->setValue(m_barValue);
        },
        this);
    hide();
}

void ProgressPanel::ShowStart(const QString& kind) {
    show();
    raise();
    clearFileProgress();
    // Only a clip whose kind matches is opened, and a failed open clears m_clip; Play is called in
    // every case.
    for (const Clip& clip : kClips) {
        if (kind != QLatin1String(clip.kind))
            continue;
        try {
            ani->Open(Directories::resourceFile(QLatin1String(clip.file)));
            m_clip = QLatin1String(clip.file);
        } catch (...) {
            m_clip.clear();
        }
    }
    ani->Play();
}

void ProgressPanel::ShowStop() {
    ani->Stop();
    hide();
}

void ProgressPanel::setStep(const QString& text) {
    m_step->setText(text);
}

void ProgressPanel::setServerState(const QString& text) {
    m_serverState->setText(QStringLiteral("Status = ") + text);
}

void ProgressPanel::setFileProgress(int index, int count, qint64 done, qint64 total) {
    // The clock restarts when the count drops, as on a new file, or after clearFileProgress has
    // set -1, so the speed is measured per file.
    if (done < m_lastDone || m_lastDone < 0)
        m_clock.start();
    m_lastDone = done;
    QString text = byteText(done);
    if (total >= 0)
        text += QStringLiteral(" of ") + byteText(total);
    text += speedText(done, total, m_clock.elapsed() / 1000.0);
    text += QStringLiteral(", file %1 of %2").arg(index).arg(count);
    m_bytes->setText(text);
    // The bar counts in thousandths: 250000 of 1000000 gives 250, capped at 1000. An unknown or
    // zero total gives a range of 0..0, which QProgressBar shows as busy.
    showBar(total > 0 ? 1000 : 0, total > 0 ? int(qMin<qint64>(1000, done * 1000 / total)) : 0);
}

void ProgressPanel::clearFileProgress() {
    // -1 makes the next setFileProgress restart the clock.
    m_lastDone = -1;
    m_bytes->setText({});
    m_files->setText({});
    makeRoom(0);
    showBar(1000, 0);
}

void ProgressPanel::beginTransfer(int lines) {
    clearFileProgress();
    makeRoom(lines);
    // Started once for the whole transfer, so the speed counts all files together.
    m_clock.start();
}

void ProgressPanel::setTransferProgress(const TransferProgress& progress) {
    QString text = byteText(progress.bytesDone);
    if (progress.bytesTotal >= 0)
        text += QStringLiteral(" of ") + byteText(progress.bytesTotal);
    text += speedText(progress.bytesDone, progress.bytesTotal, m_clock.elapsed() / 1000.0);
    text += QStringLiteral(", %1 of %2 files done").arg(progress.filesDone).arg(progress.fileCount);
    m_bytes->setText(text);
    QStringList lines;
    for (const TransferProgress::RunningFile& file : progress.running) {
        QString line = file.name + QStringLiteral(": ") + byteText(file.done);
        if (file.total >= 0)
            line += QStringLiteral(" of ") + byteText(file.total);
        lines << line;
    }
    m_files->setText(lines.join(QLatin1Char('\n')));
    // A bytesTotal of -1 (unknown) or 0 leaves the bar busy.
    const bool known = progress.bytesTotal > 0;
    showBar(known ? 1000 : 0,
            known ? int(qMin<qint64>(1000, progress.bytesDone * 1000 / progress.bytesTotal)) : 0);
}

void ProgressPanel::setQueue(const QStringList& entries) {
    const int row = lstXferQueue->currentRow();
    lstXferQueue->clear();
    lstXferQueue->addItems(entries);
    // The current row is kept, clamped into the new list: row 5 with three entries becomes 2, and
    // no row (-1) becomes 0.
    if (!entries.isEmpty())
        lstXferQueue->setCurrentRow(qBound(0, row, int(entries.size()) - 1));
    placeParts();
}

void ProgressPanel::makeRoom(int lines) {
    m_fileLines = lines;
    placeParts();
}

void ProgressPanel::placeParts() {
    // Kept so that the panel stays in its place after the resize.
    const QPoint at = pos();
    // Files area: 2 lines give 2 × 255 + 45 = 555 twips. The queue adds 4 × 255 + 90 = 1110, so
    // the panel is 2385 + 555 + 1110 = 4050 twips high.
    const double filesHeight = m_fileLines > 0 ? m_fileLines * kLineHeight + 45 : 0;
    lblXferFiles->setVisible(m_fileLines > 0);
    if (m_fileLines > 0)
        placeTwips(lblXferFiles, 45, kPanelHeight - 30, 5085, m_fileLines * kLineHeight);
    const bool queued = lstXferQueue->count() > 0;
    const double queueHeight = queued ? kQueueRows * kLineHeight + 90 : 0;
    lstXferQueue->setVisible(queued);
    cmdXferQueueRemove->setVisible(queued);
    if (queued) {
        // The queue sits below the running-file lines, or where they would be.
        const double top = kPanelHeight - 30 + filesHeight;
        placeTwips(lstXferQueue, 45, top, 3900, kQueueRows * kLineHeight + 45);
        placeTwips(cmdXferQueueRemove, 4020, top, 1110, 285);
    }
    const int height = Twips::toPixelsY(kPanelHeight + filesHeight + queueHeight);
    if (height != this->height()) {
        resize(width(), height);
        move(at);
    }
}

void ProgressPanel::showBar(int maximum, int value) {
    m_barMaximum = maximum;
    m_barValue = value;
    m_barPacing->changed();
}
