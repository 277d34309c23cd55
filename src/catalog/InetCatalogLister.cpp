#include "catalog/InetCatalogLister.h"

#include "platform/AppError.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/RemotePath.h"

#include <QObject>
#include <QScopeGuard>

namespace {
constexpr int kErrorState = 11;

// The directory's path with every link on the way put as its target, as far as the listings above
// told the targets.
QString resolvedPath(const QString& directory, const QHash<QString, QString>& targets,
                     const QHash<QString, QString>& resolved) {
    if (const auto target = targets.constFind(directory); target != targets.cend())
        return *target;
    const QString parent = RemotePath::resolve(directory, QStringLiteral(".."));
    const auto above = resolved.constFind(parent);
    if (parent == directory || above == resolved.cend())
        return directory;
    return RemotePath::resolve(*above, directory.mid(directory.lastIndexOf(QLatin1Char('/')) + 1));
}
} // namespace

CatalogListing InetCatalogLister::list(const QString& directory) {
    Inet& inet = m_operation.inet();
    // A refused listing ends the command with the error state; the control keeps the reply.
    bool failed = false;
    const QMetaObject::Connection watch =
        QObject::connect(&inet, &Inet::StateChanged, &inet, [&failed](int state) {
            if (state == kErrorState)
                failed = true;
        });
    // The walk names a directory it could not list in the run's report: no box for each.
    inet.setErrorsReportedByOperation(true);
    const auto restore = qScopeGuard([&] {
        QObject::disconnect(watch);
        inet.setErrorsReportedByOperation(false);
    });
    CatalogListing listing;
    listing.text = m_operation.list(directory, true);
    if (failed)
        throw AppError(35756, QStringLiteral("%1 %2").arg(inet.ResponseCode()).arg(inet.ResponseInfo()));

    const QString resolved = resolvedPath(directory, m_target, m_resolved);
    m_resolved.insert(directory, resolved);
    const QHash<QString, QString>& identities = inet.ListingIdentities();
    for (auto it = identities.cbegin(); it != identities.cend(); ++it) {
        if (it.key() == QLatin1String("."))
            continue;
        const QString child = RemotePath::join(directory, it.key());
        if (it->startsWith(QLatin1String("unique:")))
            m_unique.insert(child, *it);
        else if (it->startsWith(QLatin1String("target:")))
            m_target.insert(child, RemotePath::resolve(resolved, it->mid(7)));
    }
    if (const QString own = identities.value(QStringLiteral(".")); !own.isEmpty())
        listing.identity = own;
    else
        listing.identity = m_unique.value(directory, QStringLiteral("path:") + resolved);
    return listing;
}
