// The engine's errors: every failure of the store is an EngineError carrying an engine error
// number and its Chinese description.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Engine error numbers the program tests for or shows.
namespace EngineErr {
constexpr int TypeConversion = 3421;      // a value does not convert to the column's type
constexpr int NoCurrentRecord = 3021;     // no current record
constexpr int FieldTooSmall = 3163;       // text too long for its field
constexpr int FileNotFound = 3024;        // database file not found
constexpr int InvalidPath = 3044;         // folder of the file does not exist
constexpr int FileExists = 3204;          // CreateDatabase on an existing file
constexpr int UnrecognizedFormat = 3343;  // not a database file of ours (or damaged)
constexpr int CannotOpen = 3051;          // cannot open (read-only file or folder, permissions)
constexpr int Locked = 3260;              // locked by another user/process (busy)
constexpr int ReadOnly = 3027;            // cannot update; database or object is read-only
constexpr int DiskFull = 3035;            // out of space / I/O error while writing
constexpr int Io = 3043;                  // disk or network error
constexpr int Corrupt = 3049;             // database damaged
constexpr int Syntax = 3075;              // syntax error in expression / statement not accepted
constexpr int NoSuchTable = 3078;         // table or query not found
constexpr int NoSuchField = 3265;         // item not found in this collection
constexpr int TableExists = 3010;         // table already exists
constexpr int FieldExists = 3191;         // field defined more than once
constexpr int NotUpdatable = 3027;
constexpr int UpdateWithoutEdit = 3020;  // Update or CancelUpdate without AddNew or Edit
constexpr int Generic = 3000;            // any other engine failure
constexpr int TypeMismatch = 3464;       // data type mismatch in a criteria expression
constexpr int RecordDeleted = 3167;      // the record was deleted (by another window or program)
constexpr int ObjectClosed = 3420;       // the recordset or database was closed
constexpr int NoTransaction = 3034;      // commit or rollback without an open transaction
}  // namespace EngineErr

class EngineError : public std::exception {
  public:
    EngineError(int number, QString description);
    int number() const { return number_; }
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

  private:
    int number_;
    QString description_;
    QByteArray what_;
};

// The Chinese description of an engine error number (also used for numbers without a thrown error).
QString EngineErrorText(int number);

// Throws EngineError(number) with EngineErrorText(number), followed by "（detail）" when a detail is given.
[[noreturn]] void ThrowEngineError(int number, const QString& detail = QString());
