#pragma once

#include "FtpServer.h"
#include "SshServer.h"
#include "WhenReady.h"
#include "remote/Inet.h"
#include "remote/MainWindowLink.h"
#include "transfer/frmTransfer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

// The main window as the transfer window sees it: its FTP control holds the server's host, user,
// password and port.
class MainStandIn : public MainWindowLink {
public:
    explicit MainStandIn(const FtpServer& server, const QString& password = {}) {
        inet.setRemoteHost(server.host());
        inet.setRemotePort(server.port());
        inet.setUserName(server.user());
        inet.setPassword(password.isEmpty() ? server.password() : password);
    }
    void DoHeaderGrab(QString&, QString&, QString&, QString&, QString&) override {}
    Inet& Inet1() override { return inet; }
    void showLocalPhoto(const QString&) override {}

    Inet inet;
};

// The main window's control on an SFTP server, its host key trusted as the user did at connect. The
// port is the server's, or that of a relay in front of it (see LineRelay).
class SftpMainStandIn : public MainWindowLink {
public:
    explicit SftpMainStandIn(const SshServer& server, int port = 0) {
        if (port == 0)
            port = server.port();
        inet.setRemoteHost(QStringLiteral("sftp://%1:%2").arg(server.host()).arg(port));
        inet.setUserName(server.user());
        inet.setPassword(server.password());
        ServerIdentity key;
        key.kind = ServerIdentity::Kind::HostKey;
        key.host = server.host();
        key.port = port;
        key.keyType = server.hostKeyType();
        key.fingerprint = server.hostKeyFingerprint();
        inet.acceptIdentity(key);
    }
    void DoHeaderGrab(QString&, QString&, QString&, QString&, QString&) override {}
    Inet& Inet1() override { return inet; }
    void showLocalPhoto(const QString&) override {}

    Inet inet;
};

// Opens the transfer window on a local directory (the process's current directory, as the window
// starts there) as the main window does: released when it closes.
inline QPointer<frmTransfer> openTransferWindow(MainWindowLink& main, const QString& localDir) {
    QDir::setCurrent(localDir);
    auto* window = new frmTransfer(main);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmTransfer> guard(window);
    window->Form_Load();
    return guard;
}

inline QStringList entryNames(const QTreeWidget* list) {
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// Selects the entries of these names (and makes the first one current).
inline void selectEntries(QTreeWidget* list, const QStringList& names) {
    list->clearSelection();
    bool first = true;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (!names.contains(item->text(0)))
            continue;
        if (first)
            list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        first = false;
        item->setSelected(true);
    }
}

inline QByteArray readLocal(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeLocal(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Files of varied sizes, none alike; "empty.bin" has no bytes at all.
inline QMap<QString, QByteArray> sampleFiles() {
    QMap<QString, QByteArray> files;
    QRandomGenerator random(25);
    const int sizes[] = {0, 1, 4096, 70'000, 150'000, 300'001, 2'000, 9, 120'000, 65'536, 33, 500'000};
    int n = 0;
    for (const int size : sizes) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        files.insert(size == 0 ? QStringLiteral("empty.bin") : QStringLiteral("file %1.bin").arg(++n), bytes);
    }
    return files;
}

// Runs the window's menu item of this name.
inline void trigger(frmTransfer* w, const char* action) {
    w->findChild<QAction*>(action)->trigger();
}

inline QTreeWidget* lvLoc(frmTransfer* w) {
    return w->findChild<QTreeWidget*>("lvLoc");
}
inline QTreeWidget* lvRem(frmTransfer* w) {
    return w->findChild<QTreeWidget*>("lvRem");
}
