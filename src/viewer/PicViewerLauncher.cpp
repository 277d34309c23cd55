/*
 * Opens the picture viewer on demand through a FormHolder. Its factory connects the viewer's
 * unloaded signal to showOwner, so unloading the viewer brings the main window back.
 */
#include "viewer/PicViewerLauncher.h"

#include "viewer/frmPicViewer.h"

PicViewerLauncher::PicViewerLauncher(QObject* owner, std::function<void()> showOwner)
    : QObject(owner), m_showOwner(std::move(showOwner)), m_viewer([this] {
          auto* viewer = new frmPicViewer;
          connect(viewer, &frmPicViewer::unloaded, this, [this] { m_showOwner(); });
          return viewer;
      }) {}

PicViewerLauncher::~PicViewerLauncher() {
    // The owner is going: the viewer goes with it without calling back.
    if (frmPicViewer* viewer = m_viewer.loaded())
        disconnect(viewer, nullptr, this, nullptr);
    m_viewer.unload();
}

void PicViewerLauncher::show(const std::function<void()>& hideOwner) {
    if (hideOwner)
        hideOwner();
    // get builds the viewer with the factory above on first use.
    frmPicViewer* viewer = m_viewer.get();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}
