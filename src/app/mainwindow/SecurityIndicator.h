#pragma once

#include <QWidget>

// The padlock beside the connection light: closed while the session is encrypted, open while it is
// not, hidden without a session. Its tool tip names the protocol ("FTP over TLS 1.3", "SFTP") or
// says that the password went in clear.
class SecurityIndicator : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // `description` as the control gives it (Inet::Encryption); empty: no session.
    void showSecurity(const QString& description, bool encrypted);
    bool encrypted() const { return m_encrypted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_encrypted = false;
};
