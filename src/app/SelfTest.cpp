/*
 * Checks that the resources the windows load later can be read in the resource directory. Every
 * failing name is collected, so one result line lists all of them together with the directory
 * searched.
 */
#include "app/SelfTest.h"

#include "platform/AppError.h"
#include "platform/AviClip.h"
#include "platform/Directories.h"

#include <QFile>
#include <QStringList>

namespace SelfTest {

Outcome checkResources() {
    QStringList faults;
    QFile help(Directories::resourceFile(QStringLiteral("help.rtf")));
    // Five bytes are exactly the length of the RTF header; a file that does not open counts the
    // same as one with other content.
    if (!help.open(QIODevice::ReadOnly) || !help.read(5).startsWith("{\\rtf"))
        faults << QStringLiteral("help.rtf");
    // The clips the transfer progress and the catalogue's busy window play.
    const char* const clips[] = {"FileCopy.avi", "download.avi", "FileDel.avi", "Findfile.avi"};
    int clipCount = 0;
    for (const char* clip : clips) {
        // An empty clip and a thrown AppError are both reported under the clip's name.
        try {
            if (!AviClip::readFile(Directories::resourceFile(QLatin1String(clip))).isEmpty())
                ++clipCount;
            else
                faults << QLatin1String(clip);
        } catch (const AppError&) {
            faults << QLatin1String(clip);
        }
    }
    const QString dir = Directories::resourceDir();
    if (!faults.isEmpty())
        return {false,
                QStringLiteral("resources missing or unreadable in %1: %2").arg(dir, faults.join(u", "))};
    return {true, QStringLiteral("help.rtf and %1 clips found in %2").arg(clipCount).arg(dir)};
}

} // namespace SelfTest
