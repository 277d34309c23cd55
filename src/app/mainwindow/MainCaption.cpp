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
        const QString stamp = QLocale().toString(programModified, QLocale::ShortFormat);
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
