/*
 * Computes the main window's control positions in twips from the window size and a few fixed
 * control sizes. It reads no widgets; the window applies the result. The list keeps its left, top
 * and width, and everything else is derived in order from it: the picture area, then the text and
 * browser areas over that area, then the scroll bars, buttons and status line.
 */
#include "app/mainwindow/MainLayout.h"

MainLayout computeMainLayout(const MainLayoutInput& in) {
    MainLayout out;
    out.lv = in.lv;
    // Example: a window height of 6000 gives a list height of 3850. With a scroll bar height of
    // 255, the picture area is then 3595 high.
    out.lv.height = in.windowHeight - 2150;

    out.pic1.top = out.lv.top;
    out.pic1.left = out.lv.width + 60;
    out.pic1.height = out.lv.height - in.scrbHeight;
    // The picture area takes the width left over after the list, the gaps and the vertical scroll
    // bar.
    out.pic1.width = in.windowWidth - out.lv.width - 220 - in.scrbVWidth;

    out.rtf.left = out.pic1.left;
    out.rtf.top = out.pic1.top;
    out.rtf.width = in.scrbVWidth + out.pic1.width + 50;
    out.rtf.height = in.scrbHeight + out.pic1.height + 10;

    out.wb.left = out.rtf.left;
    out.wb.top = out.rtf.top - 5;
    out.wb.width = out.rtf.width;
    out.wb.height = out.rtf.height - 10;

    out.cmdChangeViewTop = out.wb.top + out.wb.height + 35;
    out.cmdChangeViewLeft = in.windowWidth - in.cmdChangeViewWidth - 140;

    out.txtDirWidth = in.windowWidth - in.label1Width - 100;

    out.scrb.left = out.pic1.left;
    // The horizontal scroll bar sits along the bottom of the list's height, under the picture
    // area.
    out.scrb.top = out.lv.top + out.lv.height - in.scrbHeight;
    out.scrb.width = out.pic1.width;
    out.scrb.height = in.scrbHeight;

    out.scrbV.top = out.pic1.top;
    out.scrbV.height = out.pic1.height;
    out.scrbV.left = out.pic1.left + out.pic1.width + 10;
    out.scrbV.width = in.scrbVWidth;

    out.cmdFillerLeft = out.pic1.left + out.pic1.width + 30;
    out.cmdFillerTop = out.scrb.top + 15;

    // The status shape and labels are placed from the window's bottom, not from the list.
    out.shpTop = in.windowHeight - 1200;
    out.lblStatTop = in.windowHeight - 1240;
    out.lblServerTop = out.lblStatTop;
    return out;
}
