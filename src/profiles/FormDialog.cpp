/*
 * Sends a bare Esc (no modifiers) to close(), as the close box does; Esc with modifiers and every
 * other key go to QDialog.
 */
#include "profiles/FormDialog.h"

#include <QKeyEvent>

FormDialog::FormDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void FormDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
