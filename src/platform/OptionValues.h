#pragma once

#include <QString>

// The numbers of the Options dialog, as their boxes and the settings store hold them: text that
// must read as a number.
namespace OptionValues {

// A finite decimal number, blanks around it allowed; an empty text is not numeric.
bool isNumeric(const QString& text);

// The number a numeric text reads as; raises "Type mismatch" (13) for any other text.
double number(const QString& text);

// The time-out in seconds: the number rounded half to even, which must fit a 16-bit integer.
// Raises "Type mismatch" (13) for a text that is not numeric and "Overflow" (6) out of range.
int toTimeout(const QString& text);

// The FTP port: the number rounded half to even, from 1 to 65535.
// Raises "Type mismatch" (13) for a text that is not numeric and "Overflow" (6) out of range.
int toPort(const QString& text);

// The port for servers whose address names none, as stored (`DefRemPort`): a stored text that is
// not a port number reads as 21, so that no window fails to load over it.
int storedPort();

// How many connections a transfer of several files uses at once (`TransferConnections`), from 1 to
// kMostTransferConnections; a stored text that is no such number reads as the default, 4.
constexpr int kMostTransferConnections = 8;
int transferConnections();
// The thumbnail connections (ThumbnailConnections, 1 to 16; 8 for a value outside) and the disk
// cache's bound in bytes (ThumbnailCacheMB; 200 MB for a value that is no number, 0 turns it off).
int thumbnailConnections();
qint64 thumbnailCacheBytes();

// The support address shown in the program's error messages (`SupportEmail`).
QString supportEmail();

} // namespace OptionValues
