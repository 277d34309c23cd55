#include "app/mainwindow/MainCaption.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

QString versionText() {
    return QStringLiteral("%1.%2.%3")
        .arg(CORVALA_VERSION_MAJOR)
        .arg(CORVALA_VERSION_MINOR)
        .arg(CORVALA_VERSION_PATCH);
}

QString mainCaption(const QDateTime& programModified) {
    QString datePart;
    if (programModified.isValid()) {
        // The user's date and time format; a date format that itself holds blanks (as the C locale's
        // "d MMM yyyy" does) would lose all but the day at the cut, so such a date is written as ISO.
        const QLocale locale;
        QString date = locale.toString(programModified.date(), QLocale::ShortFormat);
        if (date.contains(QLatin1Char(' ')))
            date = programModified.date().toString(Qt::ISODate);
        const QString stamp =
            date + QLatin1Char(' ') + locale.toString(programModified.time(), QLocale::ShortFormat);
        const qsizetype space = stamp.indexOf(QLatin1Char(' '));
        if (space >= 0)
            datePart = stamp.left(space + 1);
    }
    return QStringLiteral("Corvala - Version ") + versionText() + QLatin1Char(' ') + datePart;
}

QString mainCaption() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return mainCaption(program.exists() ? program.lastModified() : QDateTime());
}
