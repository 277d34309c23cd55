#pragma once

#include <QString>

// One part of a local path. inReturnType: 0 the drive ("x:" when the second character is ":"),
// 1 the directory with its final separator, 2 the file name (name part + extension part),
// 3 the name part alone. The name part ends at the first dot of the file name and the extension
// part runs from that dot to the next one, so "my.pic.jpg" gives "my.pic" and "my".
// Any other type raises error 1.
QString PathSection(const QString& inPath, int inReturnType);
