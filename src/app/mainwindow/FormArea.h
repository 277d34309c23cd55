#pragma once

#include <QWidget>

class frmMain;

// The main window's client area: holds the controls at their twip positions and hands the
// form's own mouse events (the splitter) to the window.
class FormArea : public QWidget {
    Q_OBJECT
public:
    explicit FormArea(frmMain* form);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    frmMain* m_form;
};
