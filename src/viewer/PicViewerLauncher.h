#pragma once

#include "platform/FormHolder.h"

#include <QObject>
#include <functional>

class frmPicViewer;

// The local image viewer as the main window opens it: loaded on first use, released when it
// unloads (the next opening starts afresh), and the main window shown again when it unloads.
class PicViewerLauncher : public QObject {
    Q_OBJECT
public:
    // `showOwner` shows the main window again.
    PicViewerLauncher(QObject* owner, std::function<void()> showOwner);
    ~PicViewerLauncher() override;

    // Shows the viewer, not modal. `hideOwner` hides the main window first (`hide` does that).
    void show(const std::function<void()>& hideOwner = {});

    FormHolder<frmPicViewer>& viewer() { return m_viewer; }

private:
    std::function<void()> m_showOwner;
    FormHolder<frmPicViewer> m_viewer;
};
