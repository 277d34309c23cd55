/*
 * Holds one process-wide Database handle for the catalogue file and creates the file when it is
 * missing. The file is built under a temporary name and then renamed into place, and the handle is
 * reopened on the final path.
 */
#include "catalog/CatalogDatabase.h"

#include "catalog/PhotologTable.h"
#include "database/Database.h"
#include "platform/AppError.h"
#include "platform/Directories.h"
#include "platform/ErrorReport.h"
#include "platform/LocalFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {
const QString Module = QStringLiteral("CatalogServ");

QString catalogPath() {
    return Directories::dataFile(PhotologTable::File);
}
} // namespace

Database& catalogHandle() {
    // Closed while the application object still exists: Qt SQL's connections are gone after it.
    static Database* handle = [] {
        qAddPostRoutine([] { catalogHandle().close(); });
        return new Database;
    }();
    return *handle;
}

void DoCatalogDBCheck() {
    guarded(Module, QStringLiteral("DoCatalogDBCheck"), [] {
        if (!QFileInfo::exists(catalogPath()))
            DoDbCreate();
    });
}

void DoDbCreate() {
    guarded(Module, QStringLiteral("DoDbCreate"), [] {
        const QString path = catalogPath();
        // A fresh name beside the catalogue, free for the engine to create.
        QString building;
        {
            // The XXXXXX becomes unique characters. The temporary file is removed when it leaves
            // this scope, so only its fresh name is kept.
            QTemporaryFile name(path + QStringLiteral(".XXXXXX.new"));
            if (!name.open())
                throw AppError(ErrorNumber::PathFileAccess);
            building = name.fileName();
        }
        try {
            Database fresh = Database::create(building);
            fresh.execute(PhotologTable::Create);
            fresh.execute(PhotologTable::CreateIndex);
            fresh.close();
            LocalFiles::renameEntry(building, path);
        } catch (const AppError& error) {
            QFile::remove(building);
            if (error.number() != ErrorNumber::FileAlreadyExists)
                throw;
        }
        // Reached on success and on a lost race alike: the handle now refers to the final path.
        catalogHandle() = Database::open(path);
    });
}
