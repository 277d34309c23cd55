#pragma once

#include <QString>
#include <exception>

// Error numbers and descriptions of the runtime the program's messages were written for.
namespace ErrorNumber {
constexpr int InvalidCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int DeviceIoError = 57;
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;
constexpr int DifferentDrive = 74;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int ObjectNotSet = 91;
constexpr int InvalidFileFormat = 321;
constexpr int DialogCancelled = 32755;
constexpr int CannotConnect = 35754;
constexpr int NoRemoteHost = 35755;
constexpr int RequestTimedOut = 35761;
constexpr int StillExecuting = 35764;
} // namespace ErrorNumber

// The description the table gives for an error number; a generic text for numbers it lacks.
QString errorDescription(int number);

// The one exception type: an error number with its description.
class AppError : public std::exception {
public:
    explicit AppError(int number, QString description = {});

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};
