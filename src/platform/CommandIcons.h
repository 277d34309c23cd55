#pragma once

#include <QIcon>

// The one place that maps a command (or a window) to its picture. Toolbar buttons, command buttons and
// window icons take their icon from here: vector drawings of our own (SVG compiled into the program,
// drawn by Qt's SVG icon engine), so they stay sharp at 125, 150 and 200 % scaling. A new command adds
// one value here and one row to the table in CommandIcons.cpp.
enum class CommandIcon {
    Application, // the program's own icon; every window's unless it names another

    // Files and text
    Open,
    Print,
    Cut,
    Copy,
    Paste,
    Delete, // delete the selection (a cross)

    // The server
    ConnectDefault, // connect to the default server
    QuickConnect,
    Disconnect,
    DeleteFile, // delete a file (the trash can)
    UpOneDir,
    EnterFtpMode, // transfer between a local and a remote directory

    // Photos and the catalogue
    Catalog,
    CheckDatabase,
    ViewLocalPhotos,
    ManageLocalPhotos,
    FitToWindow, // a photo shown whole in its window

    // The image viewer
    ZoomOriginal, // back to the original size
    FitInLarge,   // fit in, enlarging a small picture
    FitIn,        // fit in
    Search,
    StopSearch,
    ListImages, // show all images of the directory

    // Window icons
    Database,
    Drive,
    Busy,
    Photo,
};

QIcon commandIcon(CommandIcon which);

// Every value above, for tests and for callers that list them.
QList<CommandIcon> allCommandIcons();
