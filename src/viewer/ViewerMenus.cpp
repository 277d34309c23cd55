/*
 * Builds the viewer's three right-click menus, connects their actions to ViewerFileOperations, and
 * opens them from an event filter. The constructor creates each menu with the form as parent and
 * names every action. It wires the eleven actions through one table, then installs this object as
 * filter on the two list viewports and on the viewport's picViewZ and picViewX. The filter
 * consumes every right-button press, release and double click on those controls. On release only,
 * it asks menuFor which menu fits the control and the current picture.
 */
#include "viewer/ViewerMenus.h"

#include "platform/DirListBox.h"
#include "platform/FileListBox.h"
#include "viewer/ImageSurface.h"
#include "viewer/ImageViewport.h"
#include "viewer/ViewerFileOperations.h"
#include "viewer/frmPicViewer.h"

#include <QFrame>
#include <QMenu>
#include <QMouseEvent>

namespace {

// The menu takes ownership of the new action; the object name matches the member it is stored in.
QAction* item(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QLatin1String(caption));
    action->setObjectName(QLatin1String(name));
    return action;
}

// Parented to the form, so Qt deletes the menu together with the window.
QMenu* menu(QWidget* form, const char* name) {
    auto* popup = new QMenu(form);
    popup->setObjectName(QLatin1String(name));
    return popup;
}

// Shared by the file-list and viewport menus so both read alike; the ampersand marks the
// accelerator letter.
const char* const kRename = "&Rename file (within same dir)";
const char* const kSave = "&Save file (i.e. make a copy)";
const char* const kMove = "&Move file (to a different dir)";
const char* const kDelete = "&Delete file";

} // namespace

ViewerMenus::ViewerMenus(frmPicViewer& form, ViewerFileOperations& operations)
    : QObject(&form), m_form(form) {
    popFilList = menu(&form, "popFilList");
    popFilListRenameFile = item(popFilList, "popFilListRenameFile", kRename);
    PopFilListSaveFile = item(popFilList, "PopFilListSaveFile", kSave);
    PopFilListMoveFile = item(popFilList, "PopFilListMoveFile", kMove);
    popFilListDeleteFile = item(popFilList, "popFilListDeleteFile", kDelete);

    popPicView = menu(&form, "popPicView");
    popPicViewRenameFile = item(popPicView, "popPicViewRenameFile", kRename);
    PopPicviewSaveFile = item(popPicView, "PopPicviewSaveFile", kSave);
    PopPicviewMoveFile = item(popPicView, "PopPicviewMoveFile", kMove);
    popPicViewDeleteFile = item(popPicView, "popPicViewDeleteFile", kDelete);

    popDirList = menu(&form, "popDirList");
    popDirListCreateDir = item(popDirList, "popDirListCreateDir", "&Create directory");
    popDirListRenameDir = item(popDirList, "popDirListRenameDir", "&Rename directory");
    popDirListDeleteDir = item(popDirList, "popDirListDeleteDir", "&Delete directory");

    using Ops = ViewerFileOperations;
    // One row per action and slot, so a single loop makes all eleven connections; a new command
    // needs a row here.
    const std::pair<QAction*, void (Ops::*)()> commands[] = {
        {popFilListRenameFile, &Ops::popFilListRenameFileClick},
        {PopFilListSaveFile, &Ops::PopFilListSaveFileClick},
        {PopFilListMoveFile, &Ops::PopFilListMoveFileClick},
        {popFilListDeleteFile, &Ops::popFilListDeleteFileClick},
        {popPicViewRenameFile, &Ops::popPicViewRenameFileClick},
        {PopPicviewSaveFile, &Ops::PopPicviewSaveFileClick},
        {PopPicviewMoveFile, &Ops::PopPicviewMoveFileClick},
        {popPicViewDeleteFile, &Ops::popPicViewDeleteFileClick},
        {popDirListCreateDir, &Ops::popDirListCreateDirClick},
        {popDirListRenameDir, &Ops::popDirListRenameDirClick},
        {popDirListDeleteDir, &Ops::popDirListDeleteDirClick},
    };
    for (const auto& [action, command] : commands)
        connect(action, &QAction::triggered, &operations, command);

    // The lists get the filter on their viewports because mouse events go to a scroll area's
    // viewport widget, not to the list itself.
    for (QObject* control :
         {static_cast<QObject*>(form.FilList->viewport()), static_cast<QObject*>(form.DirList->viewport()),
          static_cast<QObject*>(form.viewport->picViewZ), static_cast<QObject*>(form.viewport->picViewX)})
        control->installEventFilter(this);
}

// Anything other than the two list viewports falls through to here, which is how both picViewZ and
// picViewX get popPicView.
QMenu* ViewerMenus::menuFor(QObject* watched) const {
    if (watched == m_form.FilList->viewport())
        return popFilList;
    if (watched == m_form.DirList->viewport())
        return popDirList;
    // The viewport's commands act on the shown picture, so they are offered only with one.
    if (m_form.state.CurPicFile.isEmpty())
        return nullptr;
    return popPicView;
}

bool ViewerMenus::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Non-mouse events and other buttons go to the base filter, which returns false, so the
    // control handles them as usual.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton)
        return QObject::eventFilter(watched, event);
    // The menu opens on release. The return below also swallows the press and the double click, so
    // the control never reacts to the right button at all.
    if (type == QEvent::MouseButtonRelease) {
        if (QMenu* popup = menuFor(watched))
            popup->popup(mouse->globalPosition().toPoint());
    }
    // A right press selects nothing in the lists: the commands act on the selection made before.
    return true;
}
