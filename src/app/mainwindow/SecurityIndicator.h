#pragma once

#include <QWidget>

// The padlock beside the connection light: closed while the session is encrypted, open while it is
// not, hidden without a session. Its tool tip names the protocol ("FTP over TLS 1.3", "SFTP") or
// says that the password went in clear, and who vouched for the server; a click asks for the
// session's details.
class SecurityIndicator : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // `description` as the control gives it (Inet::Encryption); empty: no session. `vouch`: who
    // vouched for the server ("Verified by ...", "Trusted by you"), a line of the tool tip.
    void showSecurity(const QString& description, bool encrypted, const QString& vouch = {});
    bool encrypted() const { return m_encrypted; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_encrypted = false;
};
