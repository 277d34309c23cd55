#pragma once

#include "platform/AppError.h"

#include <QString>

class QSqlError;

// The numbers the database engine's errors carry, those of the engine the program was first
// written for, so that its error reports read the same.
namespace DatabaseError {
constexpr int EngineFailure = 3000;
constexpr int TableExists = 3010;
constexpr int NoCurrentRecord = 3021;
constexpr int FileNotFound = 3024;
constexpr int ReadOnly = 3027;
constexpr int PathNotValid = 3044;
constexpr int TooFewParameters = 3061;
constexpr int CannotExecuteSelect = 3065;
constexpr int SyntaxError = 3075;
constexpr int TableNotFound = 3078;
constexpr int FieldTooSmall = 3163;
constexpr int DatabaseExists = 3204;
constexpr int Locked = 3218;
constexpr int ItemNotFound = 3265;
constexpr int UnrecognizedFormat = 3343;
constexpr int ObjectInvalid = 3420;

// An error of the engine with its description; `detail` names the file, table or column.
AppError make(int number, const QString& detail = {});

// What SQLite reported, as the engine's error. `path` names the database file in the text.
AppError fromSql(const QSqlError& error, const QString& path);
} // namespace DatabaseError
