#pragma once

// The main window's layout pass, in twips, as a plain computation the window applies.
struct TwipRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct MainLayoutInput {
    double windowWidth = 0;
    double windowHeight = 0;
    TwipRect lv;           // LV: its left, top and width are kept; the height is computed
    double scrbHeight = 0; // height of the horizontal scroll bar
    double scrbVWidth = 0; // width of the vertical scroll bar
    double cmdChangeViewWidth = 0;
    double cmdChangeViewHeight = 0;
    double label1Width = 0; // the hidden label that serves as a width for txtDir
};

struct MainLayout {
    TwipRect lv, pic1, rtf, wb, scrb, scrbV;
    double cmdChangeViewLeft = 0, cmdChangeViewTop = 0;
    double txtDirWidth = 0;
    double cmdFillerLeft = 0, cmdFillerTop = 0;
    double shpTop = 0, lblStatTop = 0, lblServerTop = 0;
};

MainLayout computeMainLayout(const MainLayoutInput& in);
