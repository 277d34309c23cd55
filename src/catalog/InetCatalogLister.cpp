#include "catalog/InetCatalogLister.h"

#include "platform/AppError.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "remote/RemotePath.h"

#include <QObject>
#include <QScopeGuard>

namespace {
constexpr int kErrorState = 11;

// The directory's parent and its own name ("/a/b" -> "/a", "b"); the root is its own parent.
std::pair<QString, QString> parentAndName(const QString& directory) {
    const QString parent = RemotePath::resolve(directory, QStringLiteral(".."));
    return {parent, directory.mid(directory.lastIndexOf(QLatin1Char('/')) + 1)};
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

    // The path with every link on the way put as its target, as far as the listings above told the
    // targets; and the unique fact its entry above gave.
    const auto [parent, name] = parentAndName(directory);
    const auto above = parent == directory ? m_open.cend() : m_open.constFind(parent);
    QString resolved = directory;
    QString givenAbove;
    if (above != m_open.cend()) {
        resolved = above->target.value(name, RemotePath::resolve(above->resolved, name));
        givenAbove = above->unique.value(name);
    }

    Listed own{resolved, {}, {}};
    const QHash<QString, QString>& identities = inet.ListingIdentities();
    for (auto it = identities.cbegin(); it != identities.cend(); ++it) {
        if (it.key() == QLatin1String("."))
            continue;
        if (it->startsWith(QLatin1String("unique:")))
            own.unique.insert(it.key(), *it);
        else if (it->startsWith(QLatin1String("target:")))
            own.target.insert(it.key(), RemotePath::resolve(resolved, it->mid(7)));
    }
    m_open.insert(directory, std::move(own));

    if (const QString self = identities.value(QStringLiteral(".")); !self.isEmpty())
        listing.identity = self;
    else if (!givenAbove.isEmpty())
        listing.identity = givenAbove;
    else
        listing.identity = QStringLiteral("path:") + resolved;
    return listing;
}

void InetCatalogLister::leave(const QString& directory) {
    m_open.remove(directory);
}
