#include "remote/ListingParser.h"

#include <algorithm>

namespace {

using Type = ListingEntry::Type;

bool allDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// "12:34" or a four-digit year: the last field of an "ls -l" date.
bool isTimeOrYear(QStringView text) {
    if (text.size() == 4)
        return allDigits(text);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon > 0 && allDigits(text.left(colon)) && allDigits(text.mid(colon + 1));
}

// "2001-01-31": a numeric date some servers give instead of "Jan 31".
bool isIsoDate(QStringView text) {
    return text.size() == 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
           allDigits(text.left(4)) && allDigits(text.mid(5, 2)) && allDigits(text.mid(8, 2));
}

struct Field {
    qsizetype begin;
    qsizetype end;
};

// The first `limit` whitespace-separated fields of a line, with their positions.
int splitFields(QStringView line, Field* fields, int limit) {
    int count = 0;
    qsizetype i = 0;
    while (count < limit) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        if (i >= line.size())
            break;
        const qsizetype begin = i;
        while (i < line.size() && !isSpace(line[i]))
            ++i;
        fields[count++] = {begin, i};
    }
    return count;
}

// An entry as a view into its line.
struct Found {
    QStringView name;
    Type type;
    qint64 size = -1; // -1: the line does not tell
};

// A size field: digits only (a server's text is untrusted), else -1.
qint64 sizeField(QStringView text) {
    if (!allDigits(text) || text.size() > 18)
        return -1;
    return text.toLongLong();
}

// A name holding a control character could not be sent back in any command, a CR or LF in it would
// break the listing's one-entry-per-line form, and a "/" would make it a path (or pass a file off as
// a directory): such an entry is left out.
bool unusableName(QStringView name) {
    return std::any_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/');
    });
}

std::optional<Found> entry(QStringView name, Type type) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || unusableName(name))
        return std::nullopt;
    return Found{name, type, -1};
}

// "drwxr-xr-x 2 owner group 4096 Jan 31 12:00 name": the name starts one blank after the date,
// found as size, month, day and time or year (any month spelling), so names keep their spaces.
std::optional<Found> parseUnix(QStringView line) {
    constexpr int maxFields = 10;
    Field fields[maxFields];
    const int count = splitFields(line, fields, maxFields);
    const auto field = [&](int i) { return line.mid(fields[i].begin, fields[i].end - fields[i].begin); };

    qsizetype nameStart = -1;
    int sizeAt = -1;
    for (int i = 2; i + 2 < count && nameStart < 0; ++i) {
        sizeAt = i - 1;
        if (allDigits(field(i - 1)) && !allDigits(field(i)) && field(i).size() <= 5 &&
            field(i + 1).size() <= 2 && allDigits(field(i + 1)) && isTimeOrYear(field(i + 2)))
            nameStart = fields[i + 2].end + 1;
        else if (allDigits(field(i - 1)) && isIsoDate(field(i)) && isTimeOrYear(field(i + 1)))
            nameStart = fields[i + 1].end + 1;
    }
    if (nameStart < 0 && count >= 9) {
        nameStart = fields[8].begin;
        sizeAt = 4;
    }
    if (nameStart < 0 || nameStart >= line.size())
        return std::nullopt;

    QStringView name = line.mid(nameStart);
    const QChar kind = line[0];
    if (kind == QLatin1Char('l')) {
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0)
            name = name.left(arrow);
        return entry(name, Type::Link);
    }
    auto found = entry(name, kind == QLatin1Char('d') ? Type::Directory : Type::File);
    if (found && found->type == Type::File)
        found->size = sizeField(field(sizeAt));
    return found;
}

// "01-31-01  12:00PM       <DIR>          name" or "... 1234 name".
std::optional<Found> parseDos(QStringView line) {
    Field fields[3];
    if (splitFields(line, fields, 3) < 3)
        return std::nullopt;
    const QStringView date = line.mid(fields[0].begin, fields[0].end - fields[0].begin);
    const QStringView time = line.mid(fields[1].begin, fields[1].end - fields[1].begin);
    const QStringView size = line.mid(fields[2].begin, fields[2].end - fields[2].begin);
    if (!date.contains(QLatin1Char('-')) && !date.contains(QLatin1Char('/')))
        return std::nullopt;
    if (!time.contains(QLatin1Char(':')))
        return std::nullopt;
    qsizetype nameStart = fields[2].end;
    while (nameStart < line.size() && isSpace(line[nameStart]))
        ++nameStart;
    const QStringView name = line.mid(nameStart);
    if (size.compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0)
        return entry(name, Type::Directory);
    QString digits = size.toString();
    digits.remove(QLatin1Char(','));
    if (!allDigits(digits))
        return std::nullopt;
    auto found = entry(name, Type::File);
    if (found)
        found->size = sizeField(digits);
    return found;
}

// "type=dir;size=4096;modify=20010131120000; name": facts, one blank, the name.
std::optional<Found> parseMlsd(QStringView line) {
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space < 0)
        return std::nullopt;
    const QStringView facts = line.left(space);
    const QStringView name = line.mid(space + 1);
    Type type = Type::File;
    qint64 size = -1;
    qsizetype start = 0;
    while (start < facts.size()) {
        qsizetype end = facts.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            end = facts.size();
        const QStringView fact = facts.mid(start, end - start);
        start = end + 1;
        if (fact.size() > 5 && fact[4] == QLatin1Char('=') &&
            fact.left(4).compare(QLatin1String("size"), Qt::CaseInsensitive) == 0)
            size = sizeField(fact.mid(5));
        if (fact.size() < 5 || fact[4] != QLatin1Char('=') ||
            fact.left(4).compare(QLatin1String("type"), Qt::CaseInsensitive) != 0)
            continue;
        const QStringView value = fact.mid(5);
        if (value.compare(QLatin1String("cdir"), Qt::CaseInsensitive) == 0 ||
            value.compare(QLatin1String("pdir"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        if (value.compare(QLatin1String("dir"), Qt::CaseInsensitive) == 0)
            type = Type::Directory;
        else if (value.contains(QLatin1String("link"), Qt::CaseInsensitive))
            type = Type::Link;
    }
    auto found = entry(name, type);
    if (found && type == Type::File)
        found->size = size;
    return found;
}

std::optional<Found> find(QStringView line, ListingFormat format) {
    while (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;
    if (format == ListingFormat::Mlsd)
        return parseMlsd(line);
    if (line.startsWith(QLatin1String("total "), Qt::CaseInsensitive))
        return std::nullopt;
    if (line[0].isDigit())
        return parseDos(line);
    return parseUnix(line);
}

// Every line of a raw listing, without its line end.
template <typename Visit> void forEachLine(const QByteArray& raw, Visit visit) {
    qsizetype start = 0;
    while (start < raw.size()) {
        qsizetype end = raw.indexOf('\n', start);
        if (end < 0)
            end = raw.size();
        QByteArrayView bytes(raw.constData() + start, end - start);
        start = end + 1;
        while (bytes.endsWith('\r'))
            bytes.chop(1);
        visit(bytes);
    }
}

// Calls visit(found, line) for every entry (the line without its CR) of a raw listing. Lines are decoded one
// at a time: one large decoded copy of a long listing would cost more than the parse. `wanted` may pass over
// a line by its raw bytes before it is decoded.
template <typename Wanted, typename Visit>
void forEachEntry(const QByteArray& raw, ListingFormat format, Wanted wanted, Visit visit) {
    forEachLine(raw, [&](QByteArrayView bytes) {
        if (!wanted(bytes))
            return;
        const QString line = QString::fromUtf8(bytes);
        if (const auto found = find(line, format))
            visit(*found, line);
    });
}

// The value of the `type` fact of an MLSD or MLST line of facts; empty when it has none.
QStringView typeFact(QStringView facts) {
    qsizetype start = 0;
    while (start < facts.size()) {
        qsizetype end = facts.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            end = facts.size();
        const QStringView fact = facts.mid(start, end - start).trimmed();
        start = end + 1;
        if (fact.size() >= 5 && fact[4] == QLatin1Char('=') &&
            fact.left(4).compare(QLatin1String("type"), Qt::CaseInsensitive) == 0)
            return fact.mid(5);
    }
    return {};
}

bool everyLine(QByteArrayView) {
    return true;
}

// The blank-separated words of a text.
QList<QStringView> words(QStringView text) {
    QList<QStringView> found;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        const qsizetype begin = i;
        while (i < text.size() && !isSpace(text[i]))
            ++i;
        if (i > begin)
            found.append(text.mid(begin, i - begin));
    }
    return found;
}

// The time of change as the part of a line before the name writes it: MLSD's `modify` fact, the
// date and time of a DOS line, the last two or three date words of an "ls -l" line.
QString modifiedBefore(QStringView prefix, ListingFormat format) {
    if (format == ListingFormat::Mlsd) {
        for (QStringView fact : prefix.trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype equals = fact.indexOf(QLatin1Char('='));
            if (equals > 0 &&
                fact.left(equals).trimmed().compare(QLatin1String("modify"), Qt::CaseInsensitive) == 0)
                return fact.mid(equals + 1).toString();
        }
        return {};
    }
    const QList<QStringView> w = words(prefix);
    const qsizetype n = w.size();
    if (n >= 3 && w[0][0].isDigit()) // DOS: date, time, size
        return w[0].toString() + QLatin1Char(' ') + w[1].toString();
    // Unix: ... size, then "Jan 31 12:00" or "2001-01-31 12:00".
    const qsizetype dateWords = n >= 3 && isIsoDate(w[n - 2]) ? 2 : 3;
    if (n < dateWords + 1)
        return {};
    QStringList date;
    for (qsizetype i = n - dateWords; i < n; ++i)
        date.append(w[i].toString());
    return date.join(QLatin1Char(' '));
}

void appendName(QString& text, QStringView name, bool directory) {
    text += name;
    if (directory)
        text += QLatin1Char('/');
    text += QLatin1String("\r\n");
}

} // namespace

namespace ListingParser {

std::optional<ListingEntry> parseLine(QStringView line, ListingFormat format) {
    const auto found = find(line, format);
    if (!found)
        return std::nullopt;
    return ListingEntry{found->name.toString(), found->type};
}

QList<ListingEntry> parse(const QByteArray& raw, ListingFormat format) {
    QList<ListingEntry> entries;
    forEachEntry(raw, format, everyLine, [&](const Found& found, const QString&) {
        entries.append(ListingEntry{found.name.toString(), found.type});
    });
    return entries;
}

QString listingText(const QList<ListingEntry>& entries) {
    qsizetype size = 0;
    for (const ListingEntry& e : entries)
        size += e.name.size() + 3;
    QString text;
    text.reserve(size);
    for (const ListingEntry& e : entries)
        appendName(text, e.name, e.type == Type::Directory);
    return text;
}

QString listingText(const QByteArray& raw, ListingFormat format,
                    const std::function<bool(const QString& name)>& linkIsDirectory) {
    QString text;
    text.reserve(raw.size() / 3); // names are about a third of a listing line
    forEachEntry(raw, format, everyLine, [&](const Found& found, const QString&) {
        const bool directory =
            found.type == Type::Directory ||
            (found.type == Type::Link && linkIsDirectory && linkIsDirectory(found.name.toString()));
        appendName(text, found.name, directory);
    });
    return text;
}

QStringList linkNames(const QByteArray& raw, ListingFormat format) {
    // Only lines that can hold a link are decoded: "l..." in LIST, a type naming a link in MLSD.
    const auto mayBeLink = [format](QByteArrayView bytes) {
        if (format == ListingFormat::List)
            return bytes.startsWith('l');
        return bytes.indexOf("ink") >= 0 || bytes.indexOf("INK") >= 0;
    };
    QStringList names;
    forEachEntry(raw, format, mayBeLink, [&](const Found& found, const QString&) {
        if (found.type == Type::Link)
            names.append(found.name.toString());
    });
    return names;
}

QHash<QString, QByteArray> rawNames(const QByteArray& raw, ListingFormat format) {
    const auto notAscii = [](QByteArrayView bytes) {
        return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
    };
    QHash<QString, QByteArray> names;
    qsizetype start = 0;
    while (start < raw.size()) {
        qsizetype end = raw.indexOf('\n', start);
        if (end < 0)
            end = raw.size();
        const QByteArrayView bytes(raw.constData() + start, end - start);
        start = end + 1;
        if (!notAscii(bytes) || !QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter))
            continue;
        // Latin-1 keeps one character for each byte: the name found in it is the name's bytes.
        const QString line = QString::fromLatin1(bytes);
        if (const auto found = find(line, format)) {
            const QByteArray name = found->name.toLatin1();
            names.insert(QString::fromUtf8(name), name);
        }
    }
    return names;
}

QHash<QString, RemoteFacts> fileFacts(const QByteArray& raw, ListingFormat format) {
    QHash<QString, RemoteFacts> facts;
    forEachEntry(raw, format, everyLine, [&](const Found& found, const QString& line) {
        if (found.type != Type::File)
            return;
        const qsizetype nameStart = found.name.data() - line.constData();
        facts.insert(found.name.toString(),
                     {found.size, modifiedBefore(QStringView(line).left(nameStart), format)});
    });
    return facts;
}

QString uniqueFact(QStringView facts) {
    const QLatin1String key("unique=");
    const qsizetype at = facts.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0 || (at > 0 && facts[at - 1] != QLatin1Char(';') && !facts[at - 1].isSpace()))
        return {};
    const QStringView rest = facts.mid(at + key.size());
    const qsizetype end = rest.indexOf(QLatin1Char(';'));
    const QStringView value = end < 0 ? rest : rest.left(end);
    return value.isEmpty() ? QString() : QStringLiteral("unique:") + value.toString();
}

QHash<QString, QString> entryIdentities(const QByteArray& raw, ListingFormat format) {
    // Only lines that can name a directory or a link are decoded.
    const auto wanted = [format](QByteArrayView bytes) {
        if (format == ListingFormat::List)
            return bytes.startsWith('l');
        const QByteArrayView facts = bytes.first(qMax<qsizetype>(0, bytes.indexOf(' ')));
        return facts.indexOf("nique=") >= 0 || facts.indexOf("NIQUE=") >= 0;
    };
    QHash<QString, QString> identities;
    if (format == ListingFormat::Mlsd) {
        forEachLine(raw, [&](QByteArrayView bytes) {
            const QByteArrayView facts = bytes.first(qMax<qsizetype>(0, bytes.indexOf(' ')));
            // Told by the bytes: decoding every line once more would cost more than the parse.
            bool cdir = false;
            for (qsizetype start = 0; start < facts.size() && !cdir;) {
                qsizetype end = facts.indexOf(';', start);
                if (end < 0)
                    end = facts.size();
                cdir = facts.sliced(start, end - start).compare("type=cdir", Qt::CaseInsensitive) == 0;
                start = end + 1;
            }
            if (!cdir)
                return;
            if (const QString own = uniqueFact(QString::fromUtf8(facts)); !own.isEmpty())
                identities.insert(QStringLiteral("."), own);
        });
    }
    forEachEntry(raw, format, wanted, [&](const Found& found, const QString& line) {
        if (found.type == Type::File)
            return;
        const qsizetype nameEnd = (found.name.data() - line.constData()) + found.name.size();
        if (format == ListingFormat::List) {
            const QLatin1String arrow(" -> ");
            if (line.mid(nameEnd, arrow.size()) == arrow && line.size() > nameEnd + arrow.size())
                identities.insert(found.name.toString(),
                                  QStringLiteral("target:") + line.mid(nameEnd + arrow.size()));
            return;
        }
        const QString identity = uniqueFact(QStringView(line).left(line.indexOf(QLatin1Char(' '))));
        if (!identity.isEmpty())
            identities.insert(found.name.toString(), identity);
    });
    return identities;
}

QString directoryIdentity(QStringView facts) {
    const QStringView type = typeFact(facts);
    if (type.compare(QLatin1String("dir"), Qt::CaseInsensitive) != 0 &&
        type.compare(QLatin1String("cdir"), Qt::CaseInsensitive) != 0)
        return {};
    return uniqueFact(facts);
}

} // namespace ListingParser
