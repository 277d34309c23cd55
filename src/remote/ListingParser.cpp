#include "remote/ListingParser.h"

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

std::optional<ListingEntry> entry(QStringView name, Type type) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    return ListingEntry{name.toString(), type};
}

// "drwxr-xr-x 2 owner group 4096 Jan 31 12:00 name": the name starts one blank after the date,
// found as size, month, day and time or year (any month spelling), so names keep their spaces.
std::optional<ListingEntry> parseUnix(QStringView line) {
    constexpr int maxFields = 10;
    Field fields[maxFields];
    const int count = splitFields(line, fields, maxFields);
    const auto field = [&](int i) { return line.mid(fields[i].begin, fields[i].end - fields[i].begin); };

    qsizetype nameStart = -1;
    for (int i = 2; i + 2 < count && nameStart < 0; ++i) {
        if (allDigits(field(i - 1)) && !allDigits(field(i)) && field(i).size() <= 5 &&
            field(i + 1).size() <= 2 && allDigits(field(i + 1)) && isTimeOrYear(field(i + 2)))
            nameStart = fields[i + 2].end + 1;
        else if (allDigits(field(i - 1)) && isIsoDate(field(i)) && isTimeOrYear(field(i + 1)))
            nameStart = fields[i + 1].end + 1;
    }
    if (nameStart < 0 && count >= 9)
        nameStart = fields[8].begin;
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
    return entry(name, kind == QLatin1Char('d') ? Type::Directory : Type::File);
}

// "01-31-01  12:00PM       <DIR>          name" or "... 1234 name".
std::optional<ListingEntry> parseDos(QStringView line) {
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
    return entry(name, Type::File);
}

// "type=dir;size=4096;modify=20010131120000; name": facts, one blank, the name.
std::optional<ListingEntry> parseMlsd(QStringView line) {
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space < 0)
        return std::nullopt;
    const QStringView facts = line.left(space);
    const QStringView name = line.mid(space + 1);
    Type type = Type::File;
    for (QStringView fact : facts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = fact.indexOf(QLatin1Char('='));
        if (equals < 0 || fact.left(equals).compare(QLatin1String("type"), Qt::CaseInsensitive) != 0)
            continue;
        const QStringView value = fact.mid(equals + 1);
        if (value.compare(QLatin1String("cdir"), Qt::CaseInsensitive) == 0 ||
            value.compare(QLatin1String("pdir"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        if (value.compare(QLatin1String("dir"), Qt::CaseInsensitive) == 0)
            type = Type::Directory;
        else if (value.contains(QLatin1String("link"), Qt::CaseInsensitive))
            type = Type::Link;
    }
    return entry(name, type);
}

} // namespace

namespace ListingParser {

std::optional<ListingEntry> parseLine(QStringView line, ListingFormat format) {
    while (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;
    if (format == ListingFormat::Mlsd)
        return parseMlsd(line);
    if (line.startsWith(QLatin1String("total "), Qt::CaseInsensitive))
        return std::nullopt;
    const QChar first = line[0];
    if (first.isDigit())
        return parseDos(line);
    return parseUnix(line);
}

QList<ListingEntry> parse(const QByteArray& raw, ListingFormat format) {
    const QString text = QString::fromUtf8(raw);
    const QStringView all(text);
    QList<ListingEntry> entries;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = all.size();
        if (auto parsed = parseLine(all.mid(start, end - start), format))
            entries.append(std::move(*parsed));
        start = end + 1;
    }
    return entries;
}

QString listingText(const QList<ListingEntry>& entries) {
    qsizetype size = 0;
    for (const ListingEntry& e : entries)
        size += e.name.size() + 3;
    QString text;
    text.reserve(size);
    for (const ListingEntry& e : entries) {
        text += e.name;
        if (e.type == Type::Directory)
            text += QLatin1Char('/');
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace ListingParser
