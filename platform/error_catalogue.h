#pragma once

#include <QString>

namespace kestrom {

// Error numbers the program raises itself, or maps engine and store failures to.
namespace err {
inline constexpr int NotFound = 2;  // configuration section or value missing
inline constexpr int InvalidCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int DeviceIo = 57;  // a file could not be read
inline constexpr int FileExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int ObjectNotSet = 91;
inline constexpr int MoreData = 234;          // configuration value longer than its buffer
inline constexpr int NoMoreItems = 259;       // end of an enumeration of configuration sections
inline constexpr int StoreUnreadable = 1012;  // configuration file cannot be read
inline constexpr int StoreUnwritable = 1013;  // configuration file cannot be written
inline constexpr int EmptyInput = 997;
inline constexpr int NothingSelected = 998;
inline constexpr int AlreadyExists = 999;
inline constexpr int NotValid = 1000;
inline constexpr int TableLocked = 3008;
inline constexpr int TableExists = 3010;
inline constexpr int UpdateWithoutEdit = 3020;
inline constexpr int NoCurrentRow = 3021;
inline constexpr int DuplicateKey = 3022;
inline constexpr int FileNotFound = 3024;
inline constexpr int NoDiskSpace = 3026;
inline constexpr int ReadOnly = 3027;
inline constexpr int DiskError = 3043;
inline constexpr int CommitWithoutBegin = 3034;
inline constexpr int InvalidPath = 3044;
inline constexpr int DatabaseDamaged = 3049;
inline constexpr int TableNotFound = 3078;
inline constexpr int InvalidName = 3125;
inline constexpr int FieldTooSmall = 3163;
inline constexpr int DatabaseExists = 3204;
inline constexpr int ItemNotFound = 3265;
inline constexpr int NullValue = 3314;
inline constexpr int UnrecognizedFormat = 3343;
inline constexpr int OpenedExclusively = 3356;
inline constexpr int ObjectInvalid = 3420;
inline constexpr int EngineError = 3000;  // any other engine failure
}  // namespace err

// The description shown for an error number; a generic text for numbers
// outside the catalogue.
QString ErrorDescription(int number);

}  // namespace kestrom
