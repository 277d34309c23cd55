/*
 * Keeps trusted identities in a line-based text file that each call reads anew. store and remove
 * rewrite the whole file, dropping or replacing the server's lines and carrying every other line
 * over unchanged, comments and unreadable lines included. Hosts are lower-cased before any
 * comparison or write, so lookups ignore case. find returns the first matching line, while store
 * drops every line for the host and port before it appends the new one.
 */
#include "remote/TrustStore.h"

#include "platform/Directories.h"
#include "platform/StagedFile.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

namespace {

// A fingerprint as stored: its own text never holds a blank, so a line splits cleanly.
bool wellFormed(const QString& field) {
    return !field.isEmpty() && !field.contains(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f]")));
}

QString hostKey(const QString& host) {
    return host.toLower();
}

struct Line {
    QString host;
    int port = 0;
    TrustStore::Entry entry;
};

std::optional<Line> parseLine(const QString& text) {
    if (text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    // Runs of spaces count as one separator. A line needs host, port, key type and fingerprint,
    // with the day as an optional fifth field, or it is passed over.
    const QStringList fields = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() != 4 && fields.size() != 5)
        return std::nullopt;
    bool ok = false;
    const int port = fields[1].toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    // The day of the trust came later: lines without it stay valid.
    const QDate trustedOn = fields.size() == 5 ? QDate::fromString(fields[4], Qt::ISODate) : QDate();
    // A fifth field that is not an ISO date gives an invalid QDate, read like a line without a
    // day.
    return Line{fields[0], port, {fields[2], fields[3], trustedOn}};
}

} // namespace

TrustStore::TrustStore(QString filePath) : m_path(std::move(filePath)) {}

TrustStore TrustStore::certificates() {
    return TrustStore(Directories::configDir() + QStringLiteral("/trusted-certificates"));
}

TrustStore TrustStore::hostKeys() {
    return TrustStore(Directories::configDir() + QStringLiteral("/known-hosts"));
}

TrustStore TrustStore::forKind(ServerIdentity::Kind kind) {
    return kind == ServerIdentity::Kind::Certificate ? certificates() : hostKeys();
}

QStringList TrustStore::readLines() const {
    QFile file(m_path);
    // A missing or unreadable file reads as empty, so find finds nothing and store starts a new
    // file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    constexpr qint64 kLimit = 4 * 1024 * 1024; // a person's list of servers, not a data file
    return QString::fromUtf8(file.read(kLimit)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool TrustStore::writeLines(const QStringList& lines) {
    StagedFile file(m_path);
    // An empty list writes an empty file rather than a lone newline.
    const QByteArray text = lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + '\n').toUtf8();
    if (!file.open() || !file.write(text.constData(), text.size()) || !file.commit(0600, true)) {
        m_error = file.errorString();
        return false;
    }
    m_error.clear();
    return true;
}

std::optional<TrustStore::Entry> TrustStore::find(const QString& host, int port) const {
    const QString key = hostKey(host);
    for (const QString& text : readLines()) {
        if (const auto line = parseLine(text.trimmed()); line && line->host == key && line->port == port)
            return line->entry;
    }
    return std::nullopt;
}

bool TrustStore::store(const ServerIdentity& identity) {
    // All three fields go into one space-separated line, so a blank or control byte in any of them
    // would split the line differently when it is read back.
    if (!wellFormed(identity.keyType) || !wellFormed(identity.fingerprint) || !wellFormed(identity.host)) {
        m_error = QStringLiteral("The server's identity cannot be stored.");
        return false;
    }
    QStringList lines;
    const QString key = hostKey(identity.host);
    for (const QString& text : readLines()) {
        const auto line = parseLine(text.trimmed());
        if (!line || line->host != key || line->port != identity.port)
            lines.append(text);
    }
    lines.append(QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(key)
                     .arg(identity.port)
                     .arg(identity.keyType, identity.fingerprint,
                          QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate)));
    return writeLines(lines);
}

bool TrustStore::remove(const QString& host, int port) {
    QStringList lines;
    const QString key = hostKey(host);
    bool found = false;
    for (const QString& text : readLines()) {
        const auto line = parseLine(text.trimmed());
        if (line && line->host == key && line->port == port)
            found = true;
        else
            lines.append(text);
    }
    // Nothing is written when no line matched, so removing a server that was never stored leaves
    // the file alone and succeeds.
    return !found || writeLines(lines);
}
