#pragma once

#include <QString>

class Inet;

// What other windows need of the main window. The main window implements it; nothing below the
// main window includes the main window's own header.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;

    // Connects the main window's FTP control and lists the initial directory. Empty host, login or
    // password are replaced (in the caller's variables) by the default-server settings, and so is
    // the initial directory when `useDefault` is "Yes".
    virtual void DoHeaderGrab(QString& remHost, QString& logId, QString& pass, QString& initDir,
                              QString& useDefault) = 0;
    // The main window's FTP control.
    virtual Inet& Inet1() = 0;
    // Shows a local photo in the main window's photo view, its path in the caption. Raises an error
    // for a file that is no picture, leaving the view as it was.
    virtual void showLocalPhoto(const QString& path) = 0;
};
