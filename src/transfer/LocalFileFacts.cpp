#include "transfer/LocalFileFacts.h"

#include "platform/AppError.h"

#include <QFileInfo>
#include <QMimeDatabase>

LocalFileFacts LocalFileFacts::read(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        throw AppError(ErrorNumber::FileNotFound);
    LocalFileFacts facts;
    facts.size = info.size();
    facts.created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    // By name only: reading every file's content would make a large directory slow to show.
    static const QMimeDatabase types;
    facts.type = types.mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
    return facts;
}
