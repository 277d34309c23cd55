#pragma once

#include <QString>

// What tells whether a remote file is still the one a kept part came from: its size and its
// modification time as the server reports them (SIZE and MDTM, or the facts of MLST). A reply is
// untrusted: anything but a plain number or a time of the form YYYYMMDDHHMMSS[.fraction] leaves
// that fact unknown.
struct RemoteFacts {
    qint64 size = -1;
    QString modified; // UTC, "20261217055300" (a fraction kept as sent)

    bool known() const { return size >= 0 && !modified.isEmpty(); }
    bool operator==(const RemoteFacts&) const = default;

    // The text of a "213" reply to SIZE ("1234").
    static qint64 sizeFromReply(const QString& text);
    // The text of a "213" reply to MDTM ("20261217055300").
    static QString timeFromReply(const QString& text);
    // The text of a "250" reply to MLST: its facts line starts with a blank.
    static RemoteFacts fromMlstReply(const QString& text);
};
