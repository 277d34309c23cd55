#pragma once

#include <QString>

// The desktop's trash (the freedesktop.org trash: the user's home trash, and a trash at the top of
// other volumes) as Qt's move to the trash uses it.
namespace DesktopTrash {

// The entries of `directory` can be moved into a trash: the volume's shared ".Trash/<uid>" or
// private ".Trash-<uid>" (existing or makeable) away from home, else the home trash on its own
// device. An entry is only ever renamed into a trash, never copied across volumes.
bool availableIn(const QString& directory);

// Moves a file, link or directory into its volume's trash. Returns false when that failed; the
// entry is then where it was.
bool moveInto(const QString& path);

} // namespace DesktopTrash
