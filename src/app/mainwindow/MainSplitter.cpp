// The splitter between the remote list and the viewing area: mouse events of the form itself.
#include "app/mainwindow/frmMain.h"

#include "platform/Twips.h"

#include <QScrollBar>
#include <QTreeWidget>

bool frmMain::pointerIsSizing() const {
    // A drag is only possible while formMouseMove has set the sizing cursor.
    return cursor().shape() == Qt::SizeHorCursor;
}

void frmMain::formMouseMove(double x, double y) {
    const TwipRect& lv = m_layout.lv;
    if (!mSplitDragging) {
        // The splitter band lies within 50 twips right of the list, from the list's top to the
        // scroll bar's top.
        const bool overSplitter =
            x > lv.left + lv.width && x < lv.left + lv.width + 50 && y > lv.top && y < m_layout.scrb.top;
        setCursor(overSplitter ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    // While dragging, only pic3 follows the pointer as a bar; the layout is unchanged until
    // release.
    pic3->move(Twips::toPixelsX(x), Twips::toPixelsY(lv.top));
}

void frmMain::formMouseDown(double, double) {
    if (!pointerIsSizing())
        return;
    const TwipRect& lv = m_layout.lv;
    mSplitDragging = true;
    pic3->setGeometry(Twips::toPixels(lv.left + lv.width + 5, lv.top, 80, lv.height));
    pic3->show();
    pic3->raise();
}

void frmMain::formMouseUp(double x, double) {
    mSplitDragging = false;
    // Example: a release at x 3100 with the list's left at 100 gives a width of 3000.
    if (pointerIsSizing())
        m_lvWidth = x - m_layout.lv.left;
    pic3->hide();
    // A layout pass runs after each release, whether or not the width changed.
    runLayoutPass();
}
