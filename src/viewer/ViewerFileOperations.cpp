/*
 * Runs the pop-up menu commands of the viewer on the window's file list, directory list and
 * viewport. Each command body runs inside reportingAs, or guarded for the deletes, so any failure
 * ends in an error report under the command's label instead of leaving the handler. File commands
 * take their path from selectedFile or from the shown picture, change the disk through LocalFiles,
 * then re-read the shown directory and clear the viewport when the change touched it. Copy, move
 * and viewport save share one rule for a missing destination directory: ask, create it, then try
 * once more.
 */
#include "viewer/ViewerFileOperations.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/DirListBox.h"
#include "platform/DriveListBox.h"
#include "platform/ErrorReport.h"
#include "platform/FileListBox.h"
#include "platform/LocalFiles.h"
#include "platform/LocalPath.h"
#include "platform/Wait.h"
#include "viewer/ImageSurface.h"
#include "viewer/ImageViewport.h"
#include "viewer/PathSection.h"
#include "viewer/frmPicViewer.h"

#include <QFileInfo>
#include <QImageWriter>

namespace {
// The module name given to guarded by the two delete commands.
const QString kModule = QStringLiteral("picViewer");

void tell(const QString& text, QWidget* parent) {
    msgBox(text, MsgButtons::Ok, MsgIcon::None, {}, parent);
}

bool confirm(const QString& text, QWidget* parent) {
    return msgBox(text, MsgButtons::YesNo, MsgIcon::Question, {}, parent) == MsgAnswer::Yes;
}

// A delete's question, which says so where the entries of `directory` cannot go to a trash.
bool confirmDelete(const QString& text, const QString& directory, QWidget* parent) {
    // An empty note leaves the question as it is; otherwise the note goes on a line of its own
    // below it.
    const QString note = LocalFiles::permanentDeletionNote(directory);
    return confirm(note.isEmpty() ? text : text + QLatin1Char('\n') + note, parent);
}

// Runs a command under the window's own report, which names the command.
template <typename Body> void reportingAs(frmPicViewer& form, const QString& label, Body&& body) {
    // Every exception type is caught, turned into an AppError and reported; nothing leaves the
    // command.
    try {
        body();
    } catch (...) {
        form.ErrMsgProc(label, toAppError(std::current_exception()));
    }
}
} // namespace

// The form is the QObject parent, so this object goes with the window that m_form refers to.
ViewerFileOperations::ViewerFileOperations(frmPicViewer& form) : QObject(&form), m_form(form) {}

// ---- Shared steps

std::optional<QString> ViewerFileOperations::selectedFile() {
    // An empty list is reported before a missing selection, so each case gets its own message.
    if (m_form.FilList->ListCount() == 0) {
        tell(QStringLiteral("No file in current dir"), &m_form);
        return std::nullopt;
    }
    const QString name = m_form.FilList->FileName();
    if (name.isEmpty()) {
        tell(QStringLiteral("No file selected yet"), &m_form);
        return std::nullopt;
    }
    // The selected name joined to the directory the file list shows.
    return LocalPath::join(m_form.FilList->Path(), name);
}

std::optional<QString> ViewerFileOperations::askNewName(const QString& prompt, const QString& title,
                                                        const QString& proposed, const QString& refusal) {
    for (;;) {
        const std::optional<QString> answer = dialogs().input(prompt, title, proposed, &m_form);
        // Cancel and an empty answer both end the command with no change.
        if (!answer || answer->isEmpty())
            return std::nullopt;
        // Only the slash is refused; the user is told and asked again with the same proposal.
        if (!answer->contains(QLatin1Char('/')))
            return answer;
        tell(refusal, &m_form);
    }
}

QString ViewerFileOperations::askDestination(const QString& fileName, const QString& defaultSuffix) {
    SaveFileOptions options;
    options.title = QStringLiteral("Save As");
    options.fileName = fileName;
    options.defaultSuffix = defaultSuffix;
    // Copy and move alike ask before an existing file is replaced.
    options.confirmOverwrite = true;
    // Index 0 opens the dialog on the first filter, bitmaps.
    options.filters = {QStringLiteral("(*.bmp)"), QStringLiteral("(*.ico)"), QStringLiteral("(*.*)")};
    options.filterIndex = 0;
    return dialogs().saveFile(options, &m_form);
}

QString ViewerFileOperations::missingDirectoryQuestion(const QString& target) {
    return QStringLiteral("Directory \n") + PathSection(target, 1) +
           QStringLiteral(" does not exist\nCreate it?");
}

bool ViewerFileOperations::createMissingDirectory(const QString& target, const QString& question) {
    if (!confirm(question, &m_form))
        return false;
    // Only the target's parent directory is created; the directory list is refreshed so it shows
    // the new entry.
    LocalFiles::createDirectory(LocalPath::parent(target));
    m_form.DirList->Refresh();
    return true;
}

bool ViewerFileOperations::withDestinationDirectory(const QString& target, const QString& question,
                                                    const std::function<void()>& step) {
    // Only AppError is examined here; any other exception passes straight to the caller.
    try {
        step();
    } catch (const AppError& error) {
        // Any other error number, or a PathNotFound while the parent exists, is not a missing
        // directory and is rethrown.
        if (error.number() != ErrorNumber::PathNotFound ||
            LocalFiles::directoryExists(LocalPath::parent(target)))
            throw;
        if (!createMissingDirectory(target, question))
            return false;
        // The second try is not caught, so its failure goes to the command's report.
        step();
    }
    return true;
}

bool ViewerFileOperations::inShownDirectory(const QString& path) const {
    // Compares the path's parent with the directory the directory list shows.
    return LocalFiles::sameDirectory(LocalPath::parent(path), m_form.DirList->Path());
}

void ViewerFileOperations::refreshShownDirectory() {
    // Pending events are handled before the file list is read again.
    Wait::letEventsRun();
    m_form.FilList->Refresh();
    {
        // The inner braces end this scope before the file count is updated.
        FlagScope force(m_form.state.ForceImagesList);
        m_form.BuildImagesList();
    }
    m_form.updateFilesCount();
}

// ---- Rename

void ViewerFileOperations::renameFile(const QString& oldPath, bool fromViewport) {
    // The whole name is proposed: the part before the first dot alone would lose the extension.
    const std::optional<QString> answer =
        askNewName(QStringLiteral("Type new name including ext"), QStringLiteral("Rename file"),
                   QFileInfo(oldPath).fileName(), QStringLiteral("Rename file within same directory only"));
    if (!answer)
        return;
    // The new name stays in the old file's directory, which askNewName's slash check keeps.
    const QString newPath = LocalPath::join(LocalPath::parent(oldPath), *answer);
    // Taken before the rename, while oldPath still names the shown file; an empty CurPicFile never
    // counts as shown.
    const bool wasShown = !m_form.state.CurPicFile.isEmpty() && oldPath == m_form.state.CurPicFile;
    LocalFiles::renameEntry(oldPath, newPath);
    // Only a file landing in the shown directory needs the lists read again.
    if (inShownDirectory(newPath))
        refreshShownDirectory();
    // The viewport is cleared when the command came from it or when it showed the renamed file.
    if (fromViewport || wasShown)
        m_form.ClearViewDisp();
}

void ViewerFileOperations::popFilListRenameFileClick() {
    reportingAs(m_form, QStringLiteral("popFilListRenameFile"), [this] {
        if (const std::optional<QString> path = selectedFile())
            renameFile(*path, false);
    });
}

void ViewerFileOperations::popPicViewRenameFileClick() {
    reportingAs(m_form, QStringLiteral("popPicViewRenameFile"),
                [this] { renameFile(m_form.state.CurPicFile, true); });
}

// ---- Copy and save

void ViewerFileOperations::PopFilListSaveFileClick() {
    reportingAs(m_form, QStringLiteral("popFilListSaveFile"), [this] {
        const std::optional<QString> source = selectedFile();
        if (!source)
            return;
        const QString target = askDestination(*source, QStringLiteral("bmp"));
        // Copying a file onto itself ends the command silently.
        if (target.isEmpty() || LocalFiles::sameFile(*source, target))
            return;
        // This command keeps its own wording of the question; the others use
        // missingDirectoryQuestion.
        const QString question =
            QStringLiteral("Dir ") + PathSection(target, 1) + QStringLiteral(" does not exist\nCreate it?");
        if (!withDestinationDirectory(target, question, [&] { LocalFiles::copyFile(*source, target); }))
            return;
        // The lists and viewport are only touched when the copy lands in the shown directory.
        if (inShownDirectory(target)) {
            refreshShownDirectory();
            m_form.ClearViewDisp();
        }
    });
}

bool ViewerFileOperations::saveShownPicture(const QString& target) {
    // A converted picture never takes the place of the file it was read from.
    if (LocalFiles::sameFile(m_form.state.CurPicFile, target))
        return false;
    // The format the name asks for, never a bitmap under another format's name.
    const QByteArray format = QFileInfo(target).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        throw AppError(ErrorNumber::InvalidFileFormat);
    // The viewport's current image, so any change shown there is what gets written.
    const QImage picture = m_form.viewport->picViewX->image();
    LocalFiles::writeFile(target, [&](QIODevice& out) {
        QImageWriter writer(&out, format);
        return writer.write(picture);
    });
    return true;
}

void ViewerFileOperations::PopPicviewSaveFileClick() {
    // Same missing-directory rule as withDestinationDirectory, written out because the retry asks
    // for the name again first.
    reportingAs(m_form, QStringLiteral("popFilListSaveFile"), [this] {
        QString target = askDestination(m_form.state.CurPicFile, QStringLiteral("bmp"));
        if (target.isEmpty())
            return;
        try {
            if (!saveShownPicture(target))
                return;
        } catch (const AppError& error) {
            // Other errors, or PathNotFound while the parent exists, go to the report.
            if (error.number() != ErrorNumber::PathNotFound ||
                LocalFiles::directoryExists(LocalPath::parent(target)))
                throw;
            if (!createMissingDirectory(target, missingDirectoryQuestion(target)))
                return;
            // As before, the name is chosen once more after the directory was made.
            target = askDestination(m_form.state.CurPicFile, QStringLiteral("bmp"));
            // A second failure here is not caught and reaches the report.
            if (target.isEmpty() || !saveShownPicture(target))
                return;
        }
        Wait::letEventsRun();
        if (inShownDirectory(target)) {
            refreshShownDirectory();
            m_form.ClearViewDisp();
        }
    });
}

// ---- Move

void ViewerFileOperations::moveFile(const QString& source, const QString& proposedName) {
    QString target;
    for (;;) {
        // An empty proposedName opens the dialog without a name.
        target = askDestination(proposedName, QString());
        if (target.isEmpty())
            return;
        // The dialog repeats until the chosen directory differs from the source's; Cancel ends the
        // command.
        if (!LocalFiles::sameDirectory(LocalPath::parent(target), LocalPath::parent(source)))
            break;
        tell(QStringLiteral("Cannot move to the same directory"), &m_form);
    }
    if (!withDestinationDirectory(target, missingDirectoryQuestion(target),
                                  [&] { LocalFiles::moveFile(source, target); }))
        return;
    // Unlike the copy, the lists are always re-read and the viewport cleared after a move.
    refreshShownDirectory();
    m_form.ClearViewDisp();
}

void ViewerFileOperations::PopFilListMoveFileClick() {
    reportingAs(m_form, QStringLiteral("popFilListMoveFile_Click"), [this] {
        if (const std::optional<QString> source = selectedFile())
            moveFile(*source, *source);
    });
}

void ViewerFileOperations::PopPicviewMoveFileClick() {
    reportingAs(m_form, QStringLiteral("popPicViewMoveFile_Click"),
                [this] { moveFile(m_form.state.CurPicFile, QString()); });
}

// ---- Delete

void ViewerFileOperations::popFilListDeleteFileClick() {
    // Reported through guarded under kModule rather than the window's own report.
    guarded(kModule, QStringLiteral("popFilListDeleteFile_Click"), [this] {
        const std::optional<QString> path = selectedFile();
        // The question shows only the file's name, while the path decides the trash note.
        if (!path ||
            !confirmDelete(QStringLiteral("Sure to delete ") + m_form.FilList->FileName() + QLatin1Char('\n'),
                           LocalPath::parent(*path), &m_form))
            return;
        LocalFiles::discardFile(*path);
        refreshShownDirectory();
        m_form.ClearViewDisp();
    });
}

void ViewerFileOperations::popPicViewDeleteFileClick() {
    guarded(kModule, QStringLiteral("popPicviewDeleteFile_Click"), [this] {
        const QString path = m_form.state.CurPicFile;
        // The viewport's question names the full path of the shown picture.
        if (!confirmDelete(QStringLiteral("Sure to delete ") + path, LocalPath::parent(path), &m_form))
            return;
        LocalFiles::discardFile(path);
        refreshShownDirectory();
        m_form.ClearViewDisp();
    });
}

// ---- Directories

void ViewerFileOperations::createDirectory(const QString& path) {
    LocalFiles::createDirectory(path);
    // Events run before the directory list re-reads, as in refreshShownDirectory.
    Wait::letEventsRun();
    m_form.DirList->Refresh();
}

void ViewerFileOperations::popDirListCreateDirClick() {
    reportingAs(m_form, QStringLiteral("popDirListCreateDir_click"), [this] {
        const QString prompt = QStringLiteral("Type full directory specification:");
        const QString title = QStringLiteral("Create directory");
        // The selected directory-list entry is offered as the starting text.
        const QString proposed = m_form.DirList->List(m_form.DirList->ListIndex());
        std::optional<QString> answer = dialogs().input(prompt, title, proposed, &m_form);
        if (!answer || answer->isEmpty())
            return;
        try {
            createDirectory(*answer);
        } catch (const AppError& error) {
            // Only PathFileAccess earns a second chance; any other error goes to the report.
            if (error.number() != ErrorNumber::PathFileAccess)
                throw;
            tell(QStringLiteral("Directory already exists/access error"), &m_form);
            // Asked once more with the same proposal; a failure this time goes to the report.
            answer = dialogs().input(prompt, title, proposed, &m_form);
            if (answer && !answer->isEmpty())
                createDirectory(*answer);
        }
    });
}

void ViewerFileOperations::popDirListRenameDirClick() {
    reportingAs(m_form, QStringLiteral("popDirListRenameDir_click"), [this] {
        // The selected entry is renamed; its last part is the proposed name.
        const QString oldPath = m_form.DirList->List(m_form.DirList->ListIndex());
        const std::optional<QString> answer =
            askNewName(QStringLiteral("Type new name"), QStringLiteral("Rename directory"),
                       LocalPath::name(oldPath), QStringLiteral("Rename directory within same path only"));
        if (!answer)
            return;
        const QString newPath = LocalPath::join(LocalPath::parent(oldPath), *answer);
        LocalFiles::renameEntry(oldPath, newPath);
        // The directory list moves to the renamed directory.
        m_form.DirList->setPath(newPath);
    });
}

void ViewerFileOperations::popDirListDeleteDirClick() {
    reportingAs(m_form, QStringLiteral("popDirListDeleteDir_click"), [this] {
        const QString directory = m_form.DirList->List(m_form.DirList->ListIndex());
        if (!confirmDelete(QStringLiteral("Sure to delete ") + directory +
                               QStringLiteral("\nand all its contents?"),
                           directory, &m_form))
            return;
        // A linked directory is not removed through its link: emptying the directory it leads to
        // and then failing on the link would lose files the user did not see go.
        if (QFileInfo(directory).isSymLink()) {
            tell(directory + QStringLiteral(" is a link to another directory.\nNothing was deleted: the link "
                                            "and the directory it leads to stay."),
                 &m_form);
            return;
        }
        // Files are discarded first; removeDirectory then takes the emptied directory.
        LocalFiles::discardFilesIn(directory);
        try {
            LocalFiles::removeDirectory(directory);
        } catch (...) {
            // The directory stays, but its files are gone: the lists must not show them any more.
            if (LocalFiles::sameDirectory(directory, m_form.DirList->Path())) {
                refreshShownDirectory();
                m_form.ClearViewDisp();
            }
            // Rethrown so the report still shows why the directory stayed.
            throw;
        }
        // The deleted directory was shown, so the list moves to the drive list's current
        // directory.
        m_form.DirList->setPath(m_form.drvList->currentDirectory());
    });
}
