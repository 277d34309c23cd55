#include "viewer/SubdirSearch.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/DirListBox.h"
#include "platform/DriveListBox.h"
#include "platform/ErrorReport.h"
#include "platform/FileListBox.h"
#include "platform/LocalPath.h"
#include "platform/Operation.h"
#include "platform/WaitCursor.h"
#include "viewer/ImageViewport.h"
#include "viewer/ImagesPanel.h"
#include "viewer/PhotoReader.h"
#include "viewer/SearchPanel.h"
#include "viewer/SubdirWalk.h"
#include "viewer/frmPicViewer.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <optional>

namespace {
const QString kModule = QStringLiteral("picViewer");

QString totalFound(int count) {
    return QStringLiteral("Total found: %1").arg(count);
}
} // namespace

SubdirSearch::SubdirSearch(frmPicViewer& form, OperationSlot& operations)
    : QObject(&form), m_form(form), m_operations(operations) {
    SearchPanel& panel = *form.search;
    // Pressing Search leaves the keyboard focus where it was, so that a directory the user only
    // highlighted is still highlighted when the search looks at it.
    panel.cmdSearch->setFocusPolicy(Qt::TabFocus);
    panel.lisFilesFound->setUniformItemSizes(true);
    connect(panel.cmdSearch, &QPushButton::clicked, this, &SubdirSearch::cmdSearchClick);
    connect(panel.cmdStopSearch, &QPushButton::clicked, this, &SubdirSearch::cmdStopSearchClick);
    connect(panel.lisFilesFound, &QListWidget::itemClicked, this, &SubdirSearch::lisFilesFoundClick);
    connect(panel.lisFilesFound, &QListWidget::itemDoubleClicked, this, &SubdirSearch::lisFilesFoundDblClick);
}

void SubdirSearch::ToggleSearchVisibles(bool normal) {
    guarded(kModule, QStringLiteral("ToggleSearchVisibles"), [&] {
        m_form.lblSearchInProgress->setVisible(!normal);
        m_form.search->cmdStopSearch->setVisible(!normal);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 m_form.search->lblFoundNum, m_form.Shape1, m_form.cboPattern, m_form.drvList, m_form.DirList,
                 m_form.FilList, m_form.lblFilesCount})
            control->setVisible(normal);
    });
}

void SubdirSearch::cmdSearchClick() {
    guarded(kModule, QStringLiteral("cmdSearch_Click"), [this] {
        // Taken first: while a search runs, another press is refused before it changes anything.
        Operation operation(m_operations);
        SearchPanel& panel = *m_form.search;
        ViewerState& state = m_form.state;
        const QString pattern = panel.cboSearchPattern->currentText();
        if (pattern.trimmed().isEmpty()) {
            msgBox(QStringLiteral("No search pattern yet"), MsgButtons::Ok, MsgIcon::None, {}, &m_form);
            return;
        }
        // Read before the focus moves: leaving the directory list opens its highlighted entry.
        const int highlighted = m_form.DirList->ListIndex();
        const QString highlightedPath = highlighted == -1 ? QString() : m_form.DirList->List(highlighted);

        std::optional<WaitCursor> wait(std::in_place);
        panel.lisFilesFound->clear();
        state.StopSearch = false;
        FlagScope internal(state.InternalChange);
        panel.lisFilesFound->setFocus();
        if (!highlightedPath.isEmpty()) {
            // A directory highlighted but not opened is opened, not searched; the next press
            // searches it.
            m_form.DirList->setPath(highlightedPath);
            return;
        }

        ToggleSearchVisibles(false);
        auto normalLook = qScopeGuard([this] {
            ToggleSearchVisibles(true);
            m_form.search->lblSearchPanelDir->setText(m_form.DirList->Path());
        });
        state.FoundCount = 0;
        const QString start = m_form.DirList->Path();
        const bool stopped = DirDiver(start, FilePattern(pattern), operation);
        if (stopped || state.StopSearch) {
            // The images panel is built afresh next time; the count keeps what the walk wrote.
            state.LastImagesDir.clear();
            return;
        }
        panel.lblFoundNum->setText(totalFound(state.FoundCount));
        // The walk never moved the lists: the file list still shows the start directory with the
        // view pattern.
        m_form.FilList->setPath(start);
        normalLook.dismiss();
        ToggleSearchVisibles(true);
        panel.lblSearchPanelDir->setText(start);
        wait.reset();
        if (panel.lisFilesFound->count() == 0) {
            msgBox(QStringLiteral("No file found matching the search pattern"), MsgButtons::Ok, MsgIcon::None,
                   {}, &m_form);
        }
    });
}

bool SubdirSearch::DirDiver(const QString& start, const FilePattern& pattern, Operation& operation) {
    ViewerState& state = m_form.state;
    QElapsedTimer sinceEvents;
    SubdirWalk walk(
        pattern, [this](const QString& directory, const QStringList& names) { listFound(directory, names); },
        [&](const QString& directory) {
            if (state.StopSearch)
                return false;
            // This is where Stop and the close box take effect; the panel shows how far the walk is.
            if (!sinceEvents.isValid() || sinceEvents.elapsed() >= m_eventInterval) {
                m_form.search->lblSearchPanelDir->setText(directory);
                operation.letEventsRun();
                sinceEvents.start();
            }
            return !state.StopSearch;
        });
    try {
        return walk.run(start);
    } catch (const OperationCancelled&) {
        throw;
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        m_form.lblSearchInProgress->hide();
        m_form.search->cmdStopSearch->hide();
        m_form.search->lblFoundNum->show();
        if (error.number() == ErrorNumber::OutOfMemory)
            msgBox(QStringLiteral("Out of memory. Abandoning search..."), MsgButtons::Ok, MsgIcon::None, {},
                   &m_form);
        else
            m_form.ErrMsgProc(QStringLiteral("frmPicViewer DirDiver"), error);
        state.StopSearch = true;
        return true;
    }
}

void SubdirSearch::listFound(const QString& directory, const QStringList& names) {
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(LocalPath::join(directory, name));
    m_form.search->lisFilesFound->addItems(paths);
    m_form.state.FoundCount += int(paths.size());
    m_form.search->lblFoundNum->setText(totalFound(m_form.state.FoundCount));
}

void SubdirSearch::cmdStopSearchClick() {
    guarded(kModule, QStringLiteral("cmdStopSearch_Click"), [this] {
        m_form.search->lisFilesFound->setFocus();
        m_form.state.StopSearch = true;
        m_form.state.LastImagesDir.clear();
    });
}

void SubdirSearch::lisFilesFoundClick() {
    const QListWidgetItem* item = m_form.search->lisFilesFound->currentItem();
    if (!item)
        return;
    const QString path = item->text();
    try {
        if (m_form.images->HighlightOn())
            m_form.images->ClearPicListRegion();
        m_form.FilList->Refresh();
    } catch (...) {
        // Errors are passed over here: the image is shown all the same.
    }
    m_form.viewport->HscrView->setValue(0);
    m_form.viewport->VScrView->setValue(0);
    // Loaded before anything is replaced: a file that is no picture leaves the viewport as it was.
    const QImage image = PhotoReader::read(path);
    if (image.isNull()) {
        msgBox(QStringLiteral("Not an image file/invalid image"), MsgButtons::Ok, MsgIcon::None, {}, &m_form);
        return;
    }
    m_form.viewport->showImage(path, image);
}

void SubdirSearch::lisFilesFoundDblClick() {
    guarded(kModule, QStringLiteral("lisFilesFound_dblClick"), [this] {
        const QListWidget* found = m_form.search->lisFilesFound;
        if (found->count() == 0)
            return;
        const QString selected = found->currentItem() ? found->currentItem()->text() : QString();
        msgBox(QStringLiteral("File specification:\n\n") + selected, MsgButtons::Ok, MsgIcon::None, {},
               &m_form);
    });
}
