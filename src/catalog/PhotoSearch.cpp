#include "catalog/PhotoSearch.h"

#include "database/Database.h"

namespace PhotoSearch {

namespace {
const QString CrLf = QStringLiteral("\r\n");

// "##00": at least two digits.
QString number(qint64 n) {
    QString digits = QString::number(n);
    return digits.size() < 2 ? QLatin1Char('0') + digits : digits;
}
} // namespace

Recordset find(Database& catalogue, Kind kind, const QString& text) {
    switch (kind) {
    case Kind::Contains:
        return catalogue.openRecordset(QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] LIKE ?"),
                                       {QStringLiteral("*") + text + QStringLiteral("*")});
    case Kind::StartsWith:
        return catalogue.openRecordset(QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] LIKE ?"),
                                       {text + QStringLiteral("*")});
    case Kind::Exact:
        break;
    }
    return catalogue.openRecordset(QStringLiteral("SELECT * FROM [photolog] WHERE [filnm] = ?"), {text});
}

Result fill(Recordset& rows, const std::function<bool()>& askForAll) {
    Result r;
    if (rows.isEmpty()) {
        r.names = QStringLiteral("No records found");
        r.lines = 10;
        return r;
    }
    const QString shortLine = QStringLiteral(" ") + QString(15, u'-') + CrLf;
    const QString longLine = QStringLiteral(" ") + QString(50, u'-') + CrLf;
    const QString reportLine = QString(65, u'-') + CrLf;
    rows.moveFirst();
    const QLatin1String foundOn(" found on "), inDirectory(" in directory "), close(") ");
    const QString filnm = QStringLiteral("filnm"), serverip = QStringLiteral("serverip"),
                  fpath = QStringLiteral("fpath");
    // Appended piece by piece: a search may read a hundred thousand rows.
    QString where;
    while (!rows.eof()) {
        ++r.matches;
        const QString n = number(r.matches);
        const QString name = rows.field(filnm);
        where.clear();
        where.append(foundOn).append(rows.field(serverip)).append(inDirectory).append(rows.field(fpath));
        // Once the matches go to the report viewer the panes stay hidden: their texts stop growing.
        if (!r.allMatches) {
            r.names.append(u' ').append(n).append(close).append(name).append(CrLf).append(shortLine);
            r.locations.append(where).append(CrLf).append(longLine);
        }
        r.report.append(u' ').append(n).append(close).append(name).append(where).append(CrLf).append(
            reportLine);
        r.lines += 2;
        rows.moveNext();
        if (!r.allMatches && r.matches == PaneMatches && !rows.eof()) {
            if (!askForAll())
                break;
            r.allMatches = true;
            // Room for the rest at the length of the lines so far, so the text is not copied as it grows.
            r.report.reserve(r.report.size() / PaneMatches * (rows.recordCount() + 1) * 5 / 4);
        }
    }
    const QString end = CrLf + QStringLiteral("**End of Files**");
    r.names += end;
    r.locations += end;
    r.lines += 2;
    return r;
}

} // namespace PhotoSearch
