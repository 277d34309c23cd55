#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include "remote/RemoteFacts.h"

class Inet;
class InetOperation;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;

// The remote side of the transfer window: `lvRem` shows one directory of the server through the
// window's own FTP control, `txtRemDir` holds that directory (relative to the session's directory,
// empty for the login directory), `lblRemServ` names the server. The window owns and places the
// widgets; every command runs as an operation on the control.
class RemotePane : public QObject {
    Q_OBJECT
public:
    RemotePane(QTreeWidget* lvRem, QLineEdit* txtRemDir, QLabel* lblRemServ, Inet& inet, QWidget* window);

    Inet& inet() const { return m_inet; }
    QTreeWidget* list() const { return m_list; }
    QString directory() const;
    // "Remote Server = " and the control's host.
    void showServer();

    // Connects the control with these credentials (port `port`) and lists the login directory.
    // A failed connect is reported and leaves the list empty.
    void DoLvRemHeaderGrab(QString& remHost, QString& logId, QString& pass, QString& initDir,
                           QString& useDefault, int port);
    // Fills the list from a listing text: directories first, then files, each in listing order.
    void DoLV(const QString& text);
    // Lists the shown directory again within a running operation.
    void refresh(InetOperation& operation);
    // Lists the shown directory again as an operation of its own (F5).
    void refreshList();
    // Opens a directory entry of the list, and moves up (the main window's rule).
    void enterDirectory(const QString& entry);
    void goUp();
    // A file's size as the listing showed it; -1 when it did not.
    qint64 listedSize(const QString& name) const { return m_facts.value(name).size; }
    // The texts of the selected entries, in list order.
    QStringList selectedNames() const;
    void clearSelection();

private:
    QTreeWidget* m_list;
    QLineEdit* m_dir;
    QLabel* m_server;
    Inet& m_inet;
    QWidget* m_window;
    QHash<QString, RemoteFacts> m_facts;
};
