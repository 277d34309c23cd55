#pragma once

#include "platform/AppError.h"
#include "platform/Operation.h"

#include <QString>

// "Error #13 Type mismatch occurred in frmMain, while executing Form_Load."
QString errorReportText(int number, const QString& description, const QString& module,
                        const QString& procedure);

// The program-wide error report: a message box with OK, the application title and the text above.
void reportError(const AppError& error, const QString& module, const QString& procedure);

// Turns whatever a procedure threw into the one error type (out of memory stays error 7).
AppError toAppError(std::exception_ptr thrown);

// Runs a procedure under the program-wide error trap: any error is reported and the procedure left.
// Returns false when an error was reported or the procedure's operation was cancelled (which is not
// reported).
template <typename Procedure>
bool guarded(const QString& module, const QString& procedure, Procedure&& body) {
    try {
        body();
        return true;
    } catch (const OperationCancelled&) {
        return false;
    } catch (...) {
        reportError(toAppError(std::current_exception()), module, procedure);
        return false;
    }
}
