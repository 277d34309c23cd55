#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct SaveFileOptions;
class frmPicViewer;

// The file and directory commands of the viewer's pop-up menus: rename, copy, move and delete a
// file (the one selected in the file list, or the picture shown in the viewport), save the shown
// picture, and create, rename and delete a directory. Every change goes through LocalFiles; after
// a change inside the shown directory the file list, the images panel and the file count follow.
class ViewerFileOperations : public QObject {
    Q_OBJECT
public:
    explicit ViewerFileOperations(frmPicViewer& form);

    void popFilListRenameFileClick();
    void PopFilListSaveFileClick();
    void PopFilListMoveFileClick();
    void popFilListDeleteFileClick();

    void popPicViewRenameFileClick();
    void PopPicviewSaveFileClick();
    void PopPicviewMoveFileClick();
    void popPicViewDeleteFileClick();

    void popDirListCreateDirClick();
    void popDirListRenameDirClick();
    void popDirListDeleteDirClick();

private:
    // The full path of the file selected in the file list, after the checks every file-list
    // command shares; nothing when the list is empty or nothing is selected (the user was told).
    std::optional<QString> selectedFile();
    // Asks for a new name until it holds no separator; nothing for Cancel or an empty answer.
    std::optional<QString> askNewName(const QString& prompt, const QString& title, const QString& proposed,
                                      const QString& refusal);
    void renameFile(const QString& oldPath, bool fromViewport);
    // The save dialog of the copy and move commands; an empty text for Cancel.
    QString askDestination(const QString& fileName, const QString& defaultSuffix);
    // Writes the picture as the viewport shows it, in the format the name asks for. False when
    // the name is the shown file itself, which is never written over.
    bool saveShownPicture(const QString& target);
    void moveFile(const QString& source, const QString& proposedName);
    // Asks `question` about the destination's missing directory; on Yes creates it and shows it in
    // the directory list. False when the user answered No.
    bool createMissingDirectory(const QString& target, const QString& question);
    // Runs `step`; when it fails for want of the destination's directory, asks `question`, and on
    // Yes creates that directory and runs `step` again. False when the user answered No.
    bool withDestinationDirectory(const QString& target, const QString& question,
                                  const std::function<void()>& step);
    // The question about a missing destination directory of the viewport copy and of both moves.
    static QString missingDirectoryQuestion(const QString& target);
    void createDirectory(const QString& path);

    // After a change inside the shown directory: the file list read again, the images panel
    // rebuilt and the file count shown.
    void refreshShownDirectory();
    bool inShownDirectory(const QString& path) const;

    frmPicViewer& m_form;
};
