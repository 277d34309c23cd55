/*
 * Builds the text of the program-wide error report, shows it in a message box, and maps any caught
 * exception onto an AppError for that report.
 */
#include "platform/ErrorReport.h"

#include "platform/Dialogs.h"

#include <new>

QString errorReportText(int number, const QString& description, const QString& module,
                        const QString& procedure) {
    // The four values are substituted in one pass, so a "%" followed by a digit inside a
    // description or name stays as text.
    return QStringLiteral("Error #%1 %2 occurred in %3, while executing %4.")
        .arg(QString::number(number), description, module, procedure);
}

void reportError(const AppError& error, const QString& module, const QString& procedure) {
    msgBox(errorReportText(error.number(), error.description(), module, procedure));
}

AppError toAppError(std::exception_ptr thrown) {
    try {
        // Rethrowing lets the catch clauses sort the exception; bad_alloc is caught before
        // std::exception, which it derives from, so it becomes out of memory rather than an
        // invalid call.
        std::rethrow_exception(thrown);
    } catch (const AppError& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return AppError(ErrorNumber::OutOfMemory);
    } catch (const std::exception& e) {
        return AppError(ErrorNumber::InvalidCall, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return AppError(ErrorNumber::InvalidCall);
    }
}
