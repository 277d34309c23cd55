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

private:
    InetOperation& m_operation;
    QHash<QString, QString> m_unique;   // absolute path -> unique fact given in the listing above
    QHash<QString, QString> m_target;   // absolute path of a link -> where it leads, resolved
    QHash<QString, QString> m_resolved; // absolute path listed -> the path with links resolved
};
