/*
 * Forwards mouse moves, presses and releases on the main window's client area to frmMain,
 * converting each position from pixels to twips. Mouse tracking is on, so moves arrive even while
 * no button is held.
 */
#include "app/mainwindow/FormArea.h"

#include "app/mainwindow/frmMain.h"
#include "platform/Twips.h"

#include <QMouseEvent>

FormArea::FormArea(frmMain* form) : QWidget(form), m_form(form) {
    setObjectName(QStringLiteral("formArea"));
    setMouseTracking(true);
}

void FormArea::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    m_form->formMouseMove(Twips::fromPixelsX(qRound(p.x())), Twips::fromPixelsY(qRound(p.y())));
}

void FormArea::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    m_form->formMouseDown(Twips::fromPixelsX(qRound(p.x())), Twips::fromPixelsY(qRound(p.y())));
}

void FormArea::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    m_form->formMouseUp(Twips::fromPixelsX(qRound(p.x())), Twips::fromPixelsY(qRound(p.y())));
}
