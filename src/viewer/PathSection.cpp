/*
 * Splits a path into drive, directory and name parts, scanning backwards from the end and
 * returning the part that inReturnType selects.
 */
#include "viewer/PathSection.h"

#include "platform/AppError.h"

#include <QDir>

QString PathSection(const QString& inPath, int inReturnType) {
    if (inReturnType < 0 || inReturnType > 3)
        throw AppError(1);
    const QChar separator = QDir::separator();
    QString drive;
    QString rest = inPath;
    // Any character followed by ":" counts as the drive; the directory returned never includes it.
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':')) {
        drive = rest.left(2);
        rest = rest.mid(2);
    }
    QString directory;
    QString name;
    QString extension;
    bool separatorFound = false;
    // Backwards from the end: every dot cuts what is left, so the last cut is at the name's first dot.
    for (qsizetype i = rest.size() - 1; i >= 0; --i) {
        const QChar c = rest.at(i);
        const bool followed = i < rest.size() - 1;
        if (c == QLatin1Char('.')) {
            if (followed)
                extension = rest.mid(i);
            rest.truncate(i);
        } else if (c == separator && followed) {
            name = rest.mid(i + 1);
            directory = rest.left(i + 1);
            separatorFound = true;
            break;
        }
    }
    // With no separator, what remains after the dots are cut is the name part, e.g. "pic.jpg"
    // gives "pic".
    if (!separatorFound)
        name = rest;
    switch (inReturnType) {
    case 0:
        return drive;
    case 1:
        return directory;
    case 2:
        return name + extension;
    default:
        return name;
    }
}
