#pragma once

#include "catalog/CatalogWalk.h"

#include <QHash>
#include <QString>

class InetOperation;

// The catalogue walk's listings from an FTP control, inside the run's one operation. Each
// directory's identity comes from what the server tells: the MLSD `unique` fact (of the directory
// itself, or of its entry in the listing above), else its path with the targets of the links on
// the way put in place of the links, so that a link leading back up names a directory already walked.
class InetCatalogLister : public CatalogLister {
public:
    explicit InetCatalogLister(InetOperation& operation) : m_operation(operation) {}

    // Raises AppError when the listing failed (the server's reply in its text); OperationCancelled
    // when the run was cancelled.
    CatalogListing list(const QString& directory) override;
    void leave(const QString& directory) override;

    // How many listed directories the lister keeps facts of: those the walk has not left yet.
    qsizetype keptDirectories() const { return m_open.size(); }

private:
    // What one listed directory tells about its entries, kept while the walk is below it.
    struct Listed {
        QString resolved;               // its path with links resolved
        QHash<QString, QString> unique; // entry name -> unique fact given for it
        QHash<QString, QString> target; // name of a link -> where it leads, resolved
    };

    InetOperation& m_operation;
    // Directories listed and not yet left, by absolute path: the walk goes depth first, so these
    // are the start and the directories on the way down to where it is, however far it walked.
    QHash<QString, Listed> m_open;
};
