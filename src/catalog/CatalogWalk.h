#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// One directory's listing as the catalogue walk gets it.
struct CatalogListing {
    QString text; // the control's listing text: one entry a line, CR LF, directories ending in "/"
    // What names the directory whatever path led to it (the server's unique fact, or the target of
    // the links on the way); empty when the server tells nothing, and then the path names it.
    QString identity;
};

// Where the walk gets its listings from: the FTP control during a run, prepared texts in tests.
class CatalogLister {
public:
    virtual ~CatalogLister() = default;
    // The listing of an absolute remote directory. Raises AppError when the listing failed.
    virtual CatalogListing list(const QString& directory) = 0;
    // The walk is done with a directory it listed and everything below it: what was kept to list
    // its sub-directories may go.
    virtual void leave(const QString& directory) { Q_UNUSED(directory); }
};

// A directory or photo the catalogue leaves out, and why.
struct CatalogProblem {
    QString entry;  // a relative directory ("images/") or a found entry ("images/a.jpg")
    QString reason; // an error text such as "Error #35761 Request timed out"

    bool operator==(const CatalogProblem&) const = default;
};

// How far one catalogue walk goes at most, so that a server with endless directories or entries
// ends it: the directories listed and the listing lines looked at.
struct CatalogWalkLimits {
    qint64 directories = 100'000;
    qint64 entries = 1'000'000;
};

// The walk of a catalogue run: every photo below the directory the run starts in. Directories are
// listed by absolute path from that start, so nothing else that moves the control moves the walk;
// found entries keep their relative form: "/" + name at the start, "images/old/" + name below.
// A line is a photo when its last three characters are JPG or GIF in any case and it does not end
// in "/"; a line ending in "/" is a directory to walk unless it is "./" or "../" or begins with "_".
// Names are taken exactly as listed.
class CatalogWalk {
public:
    // The deepest level walked below the start, the last guard against loops that no identity
    // reveals.
    static constexpr int MaxDepth = 50;

    using Limits = CatalogWalkLimits;

    CatalogWalk(CatalogLister& lister, QString startDirectory, Limits limits = {});

    // Called for every listing line looked at, and so between all steps (the progress window's
    // status; the run lets window events run there).
    void setLineShown(std::function<void(const QString& line)> shown) { m_lineShown = std::move(shown); }
    // Called for every photo found, in the walk's order, so that a run keeps no list of them. Without
    // it the photos are kept in found().
    void setPhotoFound(std::function<void(const QString& entry)> found) { m_photoFound = std::move(found); }
    // Called for every directory not walked, so that a run keeps no list of them either. Without it
    // they are kept in unlisted().
    void setDirectoryLeftOut(std::function<void(const CatalogProblem& problem)> leftOut) {
        m_leftOut = std::move(leftOut);
    }

    // Lists the start directory and walks everything below it. A failed first listing is raised;
    // a failed listing below is named in unlisted() and the walk goes on with the next entry. A walk
    // that reaches a limit stops there and says so in cut().
    void run();

    const QStringList& found() const { return m_found; }
    // Directories not walked: their listing failed, or they lie deeper than MaxDepth.
    const QList<CatalogProblem>& unlisted() const { return m_unlisted; }
    qint64 unlistedCount() const { return m_unlistedCount; }
    // Why the walk stopped before its end (a limit it reached); empty when it walked everything.
    const QString& cut() const { return m_cut; }

    static bool isPhotoLine(const QString& line);
    static bool isWalkedDirectoryLine(const QString& line);

private:
    // AddFiles: walks one listing of the directory `path` (relative, empty or ending in "/").
    void AddFiles(const CatalogListing& listing, const QString& path, int depth);
    void walkDirectory(const QString& path, int depth);
    // False when the directory was walked already through another path.
    bool firstVisit(const CatalogListing& listing, const QString& absolute);
    void leaveOut(const CatalogProblem& problem);

    CatalogLister& m_lister;
    QString m_start;
    Limits m_limits;
    std::function<void(const QString&)> m_lineShown;
    std::function<void(const QString&)> m_photoFound;
    std::function<void(const CatalogProblem&)> m_leftOut;
    QStringList m_found;
    QString m_cut;
    qint64 m_directories = 0;
    qint64 m_entries = 0;
    QList<CatalogProblem> m_unlisted;
    qint64 m_unlistedCount = 0;
    // Every directory walked, by a digest of what names it: the walk remembers each whatever the
    // length of its path, at a small fixed cost.
    QSet<QByteArray> m_visited;
};
