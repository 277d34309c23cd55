#pragma once

#include <QString>
#include <optional>

// The uploads that broke, so that the next upload of the same local file to the same place
// continues the partial file the server kept instead of sending it all again. Without such a note
// a smaller file on the server is someone's older file, never a part of ours. Kept in the data
// directory ("partial-uploads", mode 0600, one line an upload, written whole); a note lasts a week
// and holds only while the local file is unchanged (size and modification time).
namespace PartialUploads {

constexpr int kKeptDays = 7;

// How many bytes the broken upload of `localFile` to `target` had sent (the most the server can
// hold of it); nothing when no note holds.
std::optional<qint64> sentBefore(const QString& target, const QString& localFile);
// Notes a broken upload that had sent `sent` bytes.
void remember(const QString& target, const QString& localFile, qint64 sent);
void forget(const QString& target);

} // namespace PartialUploads
