/*
 * Maps each command to an SVG file under the :/icons resource folder through one table, which
 * serves both the icon lookup and the list of every command.
 */
#include "platform/CommandIcons.h"

namespace {
// One row per command; a file may appear in two rows, as for FitIn and FitToWindow, or
// ViewLocalPhotos and Photo.
struct Entry {
    CommandIcon which;
    const char* file; // in the resource folder :/icons
};

// Names follow the freedesktop icon names where one fits.
constexpr Entry kIcons[] = {
    {CommandIcon::Application, "application.svg"},
    {CommandIcon::Open, "document-open.svg"},
    {CommandIcon::Print, "document-print.svg"},
    {CommandIcon::Cut, "edit-cut.svg"},
    {CommandIcon::Copy, "edit-copy.svg"},
    {CommandIcon::Paste, "edit-paste.svg"},
    {CommandIcon::Delete, "edit-delete.svg"},
    {CommandIcon::ConnectDefault, "network-server-default.svg"},
    {CommandIcon::QuickConnect, "network-connect.svg"},
    {CommandIcon::Disconnect, "network-disconnect.svg"},
    {CommandIcon::DeleteFile, "user-trash.svg"},
    {CommandIcon::UpOneDir, "go-up-folder.svg"},
    {CommandIcon::EnterFtpMode, "transfer.svg"},
    {CommandIcon::Catalog, "catalog.svg"},
    {CommandIcon::CheckDatabase, "database-search.svg"},
    {CommandIcon::ViewLocalPhotos, "image-photo.svg"},
    {CommandIcon::ManageLocalPhotos, "folder-photos.svg"},
    {CommandIcon::ZoomOriginal, "zoom-original.svg"},
    {CommandIcon::FitInLarge, "zoom-fit-large.svg"},
    {CommandIcon::FitIn, "zoom-fit-best.svg"},
    {CommandIcon::Search, "edit-find.svg"},
    {CommandIcon::StopSearch, "process-stop.svg"},
    {CommandIcon::ListImages, "view-list-images.svg"},
    {CommandIcon::FitToWindow, "zoom-fit-best.svg"},
    {CommandIcon::Database, "database.svg"},
    {CommandIcon::Drive, "drive-harddisk.svg"},
    {CommandIcon::Busy, "hourglass.svg"},
    {CommandIcon::Photo, "image-photo.svg"},
};
} // namespace

// A linear search of the table; a value with no row gives a null icon rather than a fault.
QIcon commandIcon(CommandIcon which) {
    for (const Entry& entry : kIcons) {
        if (entry.which == which)
            return QIcon(QStringLiteral(":/icons/") + QLatin1String(entry.file));
    }
    return {};
}

// Listed in table order, which is not the enum's order: here ZoomOriginal comes before
// FitToWindow.
QList<CommandIcon> allCommandIcons() {
    QList<CommandIcon> all;
    for (const Entry& entry : kIcons)
        all << entry.which;
    return all;
}
