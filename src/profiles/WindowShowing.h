#pragma once

class QWidget;

// Shows a window. Modal: input to every other window is blocked and the call returns when the
// window is hidden or unloaded, letting window events run meanwhile (the program's one wait
// loop). Not modal: the window is shown and brought to the front, and the call returns at once.
void showWindow(QWidget* window, bool modal);
