/*
 * Rules of the remote list as plain string functions: the image key, the split of listing text
 * into directory and file lines, how a file is shown, and an upload's name. Kinds are judged by
 * everything after the first dot, so "photo.tar.jpg" has the part "tar.jpg" and matches no kind.
 */
#include "remote/RemoteListing.h"

namespace {
// Everything after the first "."; the whole name when there is none.
QString partAfterFirstDot(const QString& name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

bool sameText(const QString& a, const char* b, Qt::CaseSensitivity cs = Qt::CaseInsensitive) {
    return a.compare(QLatin1String(b), cs) == 0;
}
} // namespace

QString getico(const QString& name, Qt::CaseSensitivity kindCase) {
    // The order of tests matters: "a.cgi/" ends with "/" and is "file" before its dot is looked
    // at.
    if (name.isEmpty())
        return QStringLiteral("5");
    if (name.endsWith(QLatin1Char('/')))
        return QStringLiteral("file");
    // A name without a dot is "unkn" here, so a file named just "cgi" is not "cgi", unlike
    // remoteFileKind, where such a name is matched whole.
    if (!name.contains(QLatin1Char('.')))
        return QStringLiteral("unkn");
    const QString part = partAfterFirstDot(name);
    if (sameText(part, "cgi", kindCase))
        return QStringLiteral("cgi");
    if (sameText(part, "htm", kindCase) || sameText(part, "html", kindCase))
        return QStringLiteral("ie");
    return QStringLiteral("unkn");
}

ListingGroups splitListing(const QString& text) {
    ListingGroups groups;
    const QString lineEnd = QStringLiteral("\r\n");
    qsizetype start = 0;
    for (;;) {
        // "a/\r\nb.txt\r\nc" gives directories [a/] and files [b.txt]; "c" has no CR LF and is
        // dropped.
        const qsizetype end = text.indexOf(lineEnd, start);
        if (end < 0)
            break;
        const QString line = text.mid(start, end - start);
        if (!line.isEmpty())
            (line.endsWith(QLatin1Char('/')) ? groups.directories : groups.files) << line;
        start = end + lineEnd.size();
    }
    return groups;
}

RemoteFileKind remoteFileKind(const QString& name) {
    const QString part = partAfterFirstDot(name);
    // JPEG and GIF as always, and the other formats cameras, phones and the web use today.
    for (const char* photo : {"jpg", "gif", "jpeg", "png", "bmp", "webp", "tif", "tiff"}) {
        if (sameText(part, photo))
            return RemoteFileKind::Photo;
    }
    if (sameText(part, "txt") || sameText(part, "cgi"))
        return RemoteFileKind::Text;
    if (sameText(part, "htm") || sameText(part, "html"))
        return RemoteFileKind::Html;
    return RemoteFileKind::None;
}

QString uploadName(const QString& localPath) {
    qsizetype cut = -1;
    // The last of any of the three separators wins: "C:\Docs\my file.txt" gives "my_file.txt";
    // with none, cut stays -1 and the whole path is kept.
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, localPath.lastIndexOf(separator));
    QString name = localPath.mid(cut + 1);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}
