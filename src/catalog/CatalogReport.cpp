/*
 * Builds a run's report as plain text with CRLF line ends. It lists the found and added entries,
 * then adds sections for unlisted directories, too-long names and a cut reason, each only when it
 * has content, and closes with an end marker.
 */
#include "catalog/CatalogReport.h"

namespace {
const QString CrLf = QStringLiteral("\r\n");
} // namespace

// An entry "/a" with reason "denied" gives "/a (denied)".
QString unlistedLine(const CatalogProblem& problem) {
    return problem.entry + QStringLiteral(" (") + problem.reason + QStringLiteral(")");
}

QString catalogReportText(const CatalogRunResult& run) {
    QString text = QStringLiteral("The following photo files were found on ") + run.host +
                   QStringLiteral(": ") + CrLf + CrLf;
    const auto addLine = [&text](const QString& entry) { text += entry + CrLf; };
    run.found.forEach(addLine);
    text += CrLf + CrLf + QStringLiteral("The following photo files were were added: ") + CrLf + CrLf;
    // An empty added list puts a note in the section instead; the forEach that follows adds
    // nothing.
    if (run.added.isEmpty())
        text += QStringLiteral("All files already cataloged.");
    run.added.forEach(addLine);
    text += CrLf + CrLf;
    if (!run.unlisted.isEmpty()) {
        text += QStringLiteral("The following directories could not be listed: ") + CrLf + CrLf;
        run.unlisted.forEach(addLine);
        text += CrLf + CrLf;
    }
    if (!run.tooLong.isEmpty()) {
        text +=
            QStringLiteral("The following photo files were not added, a name is too long for the catalog: ") +
            CrLf + CrLf;
        run.tooLong.forEach(addLine);
        text += CrLf + CrLf;
    }
    // The cut is a single reason text rather than a list, written on one line.
    if (!run.cut.isEmpty())
        text +=
            QStringLiteral("The catalog run did not walk the whole server: ") + run.cut + CrLf + CrLf + CrLf;
    return text + QStringLiteral("**End of Report**");
}
