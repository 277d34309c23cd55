#pragma once

#include <QLineEdit>

// A password box that never holds the password: the password lives in a variable of its own and
// the box shows one "*" per character. Typing and pasting (its printable characters) append,
// Backspace removes the last character; nothing else (delete, cursor moves, drops) can change it,
// and nothing copies it out.
class PasswordBox : public QLineEdit {
    Q_OBJECT
    // The user property, so that a QDataWidgetMapper binds the password and not the stars.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged USER true)

public:
    explicit PasswordBox(QWidget* parent = nullptr);

    const QString& password() const { return m_password; }
    void setPassword(const QString& password);

    // Whether Backspace on an empty password tells the user so ("Pass word is empty").
    void setWarnWhenEmpty(bool warn) { m_warnWhenEmpty = warn; }

Q_SIGNALS:
    void passwordChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showStars();

    QString m_password;
    bool m_warnWhenEmpty = false;
};
