#pragma once

#include <QObject>

class QAction;
class QMenu;
class ViewerFileOperations;
class frmPicViewer;

// The viewer's three pop-up menus: on the file list, on the viewport while it shows a picture, and
// on the directory list. Each opens when the right button is released over its control; a right
// press changes no selection, so the commands act on what was selected before.
class ViewerMenus : public QObject {
    Q_OBJECT
public:
    ViewerMenus(frmPicViewer& form, ViewerFileOperations& operations);

    QMenu* popFilList = nullptr;
    QAction* popFilListRenameFile = nullptr;
    QAction* PopFilListSaveFile = nullptr;
    QAction* PopFilListMoveFile = nullptr;
    QAction* popFilListDeleteFile = nullptr;

    QMenu* popPicView = nullptr;
    QAction* popPicViewRenameFile = nullptr;
    QAction* PopPicviewSaveFile = nullptr;
    QAction* PopPicviewMoveFile = nullptr;
    QAction* popPicViewDeleteFile = nullptr;

    QMenu* popDirList = nullptr;
    QAction* popDirListCreateDir = nullptr;
    QAction* popDirListRenameDir = nullptr;
    QAction* popDirListDeleteDir = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The menu that a right click on `watched` opens now, or none.
    QMenu* menuFor(QObject* watched) const;

    frmPicViewer& m_form;
};
