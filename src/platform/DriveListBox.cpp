/*
 * Fills a combo box with the volumes from Volumes::local, each item's data being a mount point,
 * and maps any path to its volume through Volumes::rootOf. fill rebuilds the items with m_filling
 * set, so the index changes it causes send no Change; setDrive and the user's choice send it
 * instead.
 */
#include "platform/DriveListBox.h"

#include "platform/AppError.h"
#include "platform/LocalDirectory.h"
#include "platform/LocalPath.h"
#include "platform/Volumes.h"

#include <QDir>

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    fill(LocalPath::normalised(QDir::currentPath()));
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            Q_EMIT Change();
    });
}

QString DriveListBox::Drive() const {
    return currentData().toString();
}

void DriveListBox::setDrive(const QString& path) {
    const QString before = Drive();
    const QString root = Volumes::rootOf(LocalPath::normalised(path));
    // A root not yet listed refills the list with that root as the kept path before it is chosen.
    if (findData(root) < 0)
        fill(root);
    m_filling = true;
    setCurrentIndex(findData(root));
    m_filling = false;
    // Change is sent here once, and only when the mount point differs; the index signal was held
    // back by m_filling.
    if (Drive() != before)
        Q_EMIT Change();
}

QString DriveListBox::currentDirectory() const {
    const QString root = Drive();
    LocalDirectory::requireReady(root);
    // A path that is no longer its own mount point, such as a volume unmounted so the directory
    // now lies on the volume above, counts as unavailable.
    if (Volumes::rootOf(root) != root)
        throw AppError(ErrorNumber::DeviceUnavailable);
    const QString current = LocalPath::normalised(QDir::currentPath());
    // Example: with the working directory /home/u on volume /, drive / gives /home/u and drive
    // /mnt/usb gives /mnt/usb.
    if (Volumes::rootOf(current) == root)
        return current;
    return root;
}

QString DriveListBox::List(int index) const {
    if (index < 0 || index >= count())
        throw AppError(9);
    return itemData(index).toString();
}

void DriveListBox::Refresh() {
    fill(Drive());
}

void DriveListBox::showPopup() {
    Refresh();
    QComboBox::showPopup();
}

void DriveListBox::fill(const QString& keepPath) {
    m_filling = true;
    // The chosen root is read before clear(), which empties the current data.
    const QString chosen = keepPath.isEmpty() ? Drive() : keepPath;
    const QString chosenRoot = Volumes::rootOf(chosen);
    clear();
    for (const Volumes::Volume& volume : Volumes::local(chosen)) {
        const QString text = volume.label.isEmpty()
                                 ? volume.rootPath
                                 : QStringLiteral("%1 [%2]").arg(volume.rootPath, volume.label);
        addItem(text, volume.rootPath);
    }
    // A chosen root no longer among the volumes falls back to the first entry.
    setCurrentIndex(std::max(0, findData(chosenRoot)));
    m_filling = false;
}
