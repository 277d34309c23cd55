/*
 * Walks the remote tree depth first from the start directory. run lists the start and hands the
 * listing to AddFiles, which reads it line by line, reports photos and calls walkDirectory for
 * each sub-directory, and walkDirectory calls AddFiles in turn. firstVisit keys every listed
 * directory by a digest of its identity, so a directory reached twice through links is walked
 * once. Reaching either limit throws LimitReached, which run catches, and cut() then says where
 * the walk stopped.
 */
#include "catalog/CatalogWalk.h"

#include "platform/AppError.h"
#include "remote/RemotePath.h"

#include <QCryptographicHash>

namespace {
const QString LineEnd = QStringLiteral("\r\n");

QString problemText(const AppError& error) {
    return QStringLiteral("Error #%1 %2").arg(error.number()).arg(error.description());
}

// Unwinds the walk from where it reached a limit.
struct LimitReached {};
} // namespace

CatalogWalk::CatalogWalk(CatalogLister& lister, QString startDirectory, Limits limits)
    : m_lister(lister), m_start(std::move(startDirectory)), m_limits(limits) {}

bool CatalogWalk::isPhotoLine(const QString& line) {
    if (line.endsWith(QLatin1Char('/')) || line.size() < 3)
        return false;
    const QString last = line.right(3).toUpper();
    return last == QLatin1String("JPG") || last == QLatin1String("GIF");
}

bool CatalogWalk::isWalkedDirectoryLine(const QString& line) {
    return line.endsWith(QLatin1Char('/')) && line != QLatin1String("./") && line != QLatin1String("../") &&
           !line.startsWith(QLatin1Char('_'));
}

void CatalogWalk::run() {
    m_found.clear();
    m_unlisted.clear();
    m_unlistedCount = 0;
    m_visited.clear();
    m_cut.clear();
    // The start directory counts as the first one listed. With a directory limit of 1, the first
    // walkDirectory call finds 1 >= 1 and stops the walk.
    m_directories = 1;
    m_entries = 0;
    const QString absolute = RemotePath::resolve(m_start, QString());
    // This listing sits outside the try, so its AppError reaches the caller. The try catches only
    // LimitReached.
    const CatalogListing listing = m_lister.list(absolute);
    // The result is not needed here. The call marks the start as visited, so a link leading back
    // to it is not walked again.
    firstVisit(listing, absolute);
    try {
        AddFiles(listing, QString(), 0);
    } catch (const LimitReached&) {
    }
}

bool CatalogWalk::firstVisit(const CatalogListing& listing, const QString& absolute) {
    const QString key = listing.identity.isEmpty() ? QStringLiteral("path:") + absolute
                                                   : QStringLiteral("id:") + listing.identity;
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    if (m_visited.contains(digest))
        return false;
    m_visited.insert(digest);
    return true;
}

void CatalogWalk::leaveOut(const CatalogProblem& problem) {
    ++m_unlistedCount;
    if (m_leftOut)
        m_leftOut(problem);
    else
        m_unlisted.append(problem);
}

void CatalogWalk::walkDirectory(const QString& path, int depth) {
    // Children of the start have depth 1. Levels 1 to 50 are walked and level 51 is left out.
    if (depth > MaxDepth) {
        leaveOut({path, QStringLiteral("deeper than %1 levels").arg(MaxDepth)});
        return;
    }
    // The check comes before the listing, so a directory over the limit is never listed. The throw
    // unwinds every level of the walk at once.
    if (m_directories >= m_limits.directories) {
        m_cut = QStringLiteral("The walk stopped at %1 directories, the most one run lists; %2 and what "
                               "follows it were not walked.")
                    .arg(m_limits.directories)
                    .arg(path);
        throw LimitReached{};
    }
    ++m_directories;
    const QString absolute = RemotePath::resolve(m_start, path);
    CatalogListing listing;
    try {
        listing = m_lister.list(absolute);
    } catch (const AppError& error) {
        leaveOut({path, problemText(error)});
        return;
    }
    if (firstVisit(listing, absolute))
        AddFiles(listing, path, depth);
    // leave is reached even for a directory walked already, but not when its listing failed.
    m_lister.leave(absolute);
}

void CatalogWalk::AddFiles(const CatalogListing& listing, const QString& path, int depth) {
    const QString& text = listing.text;
    qsizetype from = 0;
    // Only whole lines count: text after the last CR LF is no entry.
    for (qsizetype end = text.indexOf(LineEnd, from); end >= 0; end = text.indexOf(LineEnd, from)) {
        const QString line = text.mid(from, end - from);
        from = end + LineEnd.size();
        if (m_entries >= m_limits.entries) {
            m_cut = QStringLiteral("The walk stopped at %1 entries, the most one run looks at; %2 and what "
                                   "follows it were not looked at.")
                        .arg(m_limits.entries)
                        .arg(path + line);
            throw LimitReached{};
        }
        ++m_entries;
        if (m_lineShown)
            m_lineShown(line);
        if (isPhotoLine(line)) {
            // A photo "a.jpg" at the start becomes "/a.jpg". Below "images/" it becomes
            // "images/a.jpg".
            const QString entry = path.isEmpty() ? QStringLiteral("/") + line : path + line;
            if (m_photoFound)
                m_photoFound(entry);
            else
                m_found.append(entry);
        } else if (isWalkedDirectoryLine(line))
            walkDirectory(path + line, depth + 1);
    }
}
