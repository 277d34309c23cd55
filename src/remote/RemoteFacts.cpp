/*
 * Reads the size and modification time a server reports into RemoteFacts, accepting only plain
 * digit strings so that anything else leaves the fact unknown: -1 for the size, "" for the time.
 */
#include "remote/RemoteFacts.h"

#include <QStringList>
#include <algorithm>

namespace {

bool digitsOnly(QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Larger numbers than this are no file size (and would overflow when added to).
constexpr qsizetype kLongestNumber = 18;

} // namespace

qint64 RemoteFacts::sizeFromReply(const QString& text) {
    const QStringView value = QStringView(text).trimmed();
    // At most 18 digits always fits in qint64, whose largest value has 19, so toLongLong cannot
    // overflow. " 1234 " gives 1234; "12a", "+5" and "" give -1.
    return digitsOnly(value) && value.size() <= kLongestNumber ? value.toLongLong() : -1;
}

QString RemoteFacts::timeFromReply(const QString& text) {
    const QStringView value = QStringView(text).trimmed();
    const qsizetype dot = value.indexOf(u'.');
    const QStringView whole = dot < 0 ? value : value.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : value.mid(dot + 1);
    // "20261217055300.123" passes with fraction "123" and is kept as sent; "20261217055300." fails
    // because the empty fraction is not digits, as does a fraction of 10 digits.
    if (whole.size() != 14 || !digitsOnly(whole) ||
        (dot >= 0 && (!digitsOnly(fraction) || fraction.size() > 9)))
        return {};
    return value.toString();
}

// Only lines starting with a blank are read. Fact names are compared in lower case, a fact without
// "=" or with an empty name is skipped, and a type other than "file" returns unknown facts at
// once.
RemoteFacts RemoteFacts::fromMlstReply(const QString& text) {
    RemoteFacts facts;
    for (const QString& line : text.split(u'\n')) {
        if (!line.startsWith(u' '))
            continue;
        // " type=file;size=1234;modify=20261217055300; /path": facts up to the blank before the path.
        const qsizetype end = line.indexOf(u' ', 1);
        // " type=file;size=1234; /a" gives the text between the first blank and the next, split on
        // ";"; with no second blank the whole rest of the line is taken.
        const QStringList list = line.mid(1, end < 0 ? -1 : end - 1).split(u';', Qt::SkipEmptyParts);
        for (const QString& fact : list) {
            const qsizetype equals = fact.indexOf(u'=');
            if (equals <= 0)
                continue;
            const QString name = fact.left(equals).toLower();
            const QString value = fact.mid(equals + 1);
            if (name == QLatin1String("size"))
                facts.size = sizeFromReply(value);
            else if (name == QLatin1String("modify"))
                facts.modified = timeFromReply(value);
            else if (name == QLatin1String("type") &&
                     value.compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
                return {}; // not a file: nothing to continue
        }
    }
    return facts;
}
