/*
 * Keeps the password in m_password and shows the QLineEdit text only as stars, one per code point.
 * Every change goes through setPassword, which redraws the stars and emits passwordChanged only
 * when the value really differs. keyPressEvent turns paste, Backspace and printable typing into
 * such changes and swallows every other key; input-method events and the context menu are
 * swallowed too.
 */
#include "profiles/PasswordBox.h"

#include "platform/Dialogs.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {
// Typed text counts only when it is non-empty, carries no Ctrl or Meta and every code point is
// printable, so shortcuts and keys whose text is a control character add nothing.
bool isTypedText(const QKeyEvent* event) {
    if (event->text().isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    for (const char32_t c : event->text().toUcs4()) {
        if (!QChar::isPrint(c))
            return false;
    }
    return true;
}
} // namespace

PasswordBox::PasswordBox(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
    setDragEnabled(false);
    // With drops and input methods shut off, text can reach the password only through
    // keyPressEvent.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void PasswordBox::setPassword(const QString& password) {
    const bool changed = password != m_password;
    m_password = password;
    showStars();
    if (changed)
        Q_EMIT passwordChanged();
}

void PasswordBox::showStars() {
    // Stars are counted in UCS-4 code points: an emoji followed by "a" is three UTF-16 units but
    // shows as two stars.
    setText(QString(m_password.toUcs4().size(), QLatin1Char('*')));
}

void PasswordBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Left to the window: default button, cancel, focus chain.
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    // Every remaining key is accepted here and never reaches QLineEdit, so cursor moves, Delete
    // and selection edits cannot change the stars.
    event->accept();
    // A box emptied by any other means starts a new password.
    if (text().isEmpty() && !m_password.isEmpty())
        setPassword(QString());

    if (event->matches(QKeySequence::Paste)) {
        // What a password manager put on the clipboard, without the line break it may carry: a
        // password holds no control character.
        QString pasted;
        for (const char32_t c : QGuiApplication::clipboard()->text().toUcs4()) {
            if (QChar::isPrint(c))
                pasted += QString::fromUcs4(&c, 1);
        }
        if (!pasted.isEmpty())
            setPassword(m_password + pasted);
        return;
    }

    if (event->key() == Qt::Key_Backspace &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (m_password.isEmpty()) {
            if (m_warnWhenEmpty)
                msgBox(QStringLiteral("Pass word is empty"), MsgButtons::Ok, MsgIcon::Information, {}, this);
            return;
        }
        // One character, even when it takes two UTF-16 units.
        const bool pair = m_password.size() > 1 && m_password.back().isLowSurrogate() &&
                          m_password.at(m_password.size() - 2).isHighSurrogate();
        setPassword(m_password.chopped(pair ? 2 : 1));
        return;
    }
    if (isTypedText(event))
        setPassword(m_password + event->text());
}

void PasswordBox::inputMethodEvent(QInputMethodEvent* event) {
    event->accept();
}

void PasswordBox::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
