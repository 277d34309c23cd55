#pragma once

// Every window of the program, opened as a user first sees it: the table the tests over all
// windows share.
#include "app/help/frmAbout.h"
#include "app/mainwindow/frmMain.h"
#include "app/splash/frmSplash.h"
#include "catalog/CatalogDatabase.h"
#include "catalog/frmBusy.h"
#include "catalog/frmPhotoCheck.h"
#include "catalog/frmReport.h"
#include "platform/frmMyMsgBox.h"
#include "profiles/ProfileStore.h"
#include "profiles/frmManage.h"
#include "profiles/frmOptions.h"
#include "profiles/frmQuickConnect.h"
#include "transfer/frmLocPic.h"
#include "transfer/frmTransfer.h"
#include "viewer/frmPicViewer.h"

#include <QList>
#include <functional>

// Opens one window, owned by the main window where it has one.
using MakeWindow = std::function<QWidget*(frmMain&)>;

struct WindowCase {
    const char* name;
    MakeWindow make;
};

// What some windows need before they open: a catalogue ("Check for photo") and a saved profile
// (the profile manager).
inline void prepareEveryWindow() {
    DoDbCreate();
    Profile saved;
    saved.name = QStringLiteral("Shop");
    saved.server = QStringLiteral("ftp.example.com");
    saved.login = QStringLiteral("seller");
    ProfileStore::ensureFile();
    ProfileStore::insert(saved);
}

inline QList<WindowCase> everyWindow() {
    return {
        {"main window", [](frmMain& main) -> QWidget* { return &main; }},
        {"splash", [](frmMain&) -> QWidget* { return new frmSplash; }},
        {"about", [](frmMain& main) -> QWidget* { return new frmAbout(&main); }},
        {"quick connect", [](frmMain& main) -> QWidget* { return new frmQuickConnect(main, &main); }},
        {"manage profiles", [](frmMain& main) -> QWidget* { return new frmManage(&main); }},
        {"options", [](frmMain& main) -> QWidget* { return new frmOptions(&main); }},
        {"transfer", [](frmMain& main) -> QWidget* { return new frmTransfer(main, &main); }},
        {"local photos", [](frmMain& main) -> QWidget* { return new frmLocPic(&main, main); }},
        {"image viewer", [](frmMain&) -> QWidget* { return new frmPicViewer; }},
        {"report viewer", [](frmMain& main) -> QWidget* { return new frmReport(&main); }},
        {"check for photo", [](frmMain& main) -> QWidget* { return new frmPhotoCheck(&main); }},
        {"busy", [](frmMain& main) -> QWidget* { return new frmBusy(&main); }},
        {"apply to all",
         [](frmMain& main) -> QWidget* {
             return new frmMyMsgBox(QStringLiteral("The file big.jpg already exists in the local "
                                                   "directory.\nDo you want to replace it?"),
                                    &main);
         }},
    };
}
