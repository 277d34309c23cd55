#pragma once

#include <QDateTime>
#include <QString>

// "Corvala - Version 2.0.5 " followed by the date part of the program file's modification time:
// the time written in the user's short date and time format, cut after its first space.
QString mainCaption(const QDateTime& programModified);
// The same for the running program file; an unreadable date contributes nothing.
QString mainCaption();
// "2.0.5"
QString versionText();
