#pragma once

#include <QString>

// Where the program keeps its files. Each can be pointed elsewhere by an environment variable,
// which every test does, so that a test never touches the user's files:
//   CORVALA_CONFIG_DIR    per-user settings (default: the XDG config directory, "Corvala")
//   CORVALA_DATA_DIR      per-user data: profiles.mdb, photocat.mdb (default: XDG data directory)
//   CORVALA_CACHE_DIR     per-user cache: thumbnails of remote photos (default: the XDG cache
//                         directory, "Corvala")
//   CORVALA_TEMP_DIR      the system temporary path the temporary directory is made under
//   CORVALA_RESOURCE_DIR  read-only resources: help.rtf, the clips (default: ../share/corvala from
//                         the program's own directory, installed or in the build tree)
namespace Directories {

// Each returns an absolute path without a trailing separator; config and data are created on demand.
QString configDir();
QString dataDir();
// Created private to the user (0700) when missing.
QString cacheDir();
QString systemTempDir();
QString resourceDir();

// A file in the per-user data directory (the databases).
QString dataFile(const QString& name);
// A file in the resource directory.
QString resourceFile(const QString& name);

} // namespace Directories
