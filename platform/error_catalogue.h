#pragma once

#include <QString>

namespace kestrom {

// Error numbers the program raises itself, or maps engine and store failures to.
namespace err {
inline constexpr int InvalidCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int FileMissing = 53;  // a file the user named is not there
inline constexpr int DeviceIo = 57;     // a file could not be read
inline constexpr int FileExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int FileAccess = 75;  // a path that names no readable file, such as a folder
inline constexpr int ObjectNotSet = 91;
inline constexpr int NoMoreItems = 259;  // end of an enumeration of configuration sections
inline constexpr int EmptyInput = 997;
inline constexpr int NothingSelected = 998;
inline constexpr int AlreadyExists = 999;
inline constexpr int NotValid = 1000;
inline constexpr int TableLocked = 3008;
inline constexpr int TableExists = 3010;
inline constexpr int Cancelled = 3059;  // the user cancelled a driver's dialog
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
inline constexpr int OdbcCallFailed = 3146;     // an ODBC driver refused a call
inline constexpr int OdbcConnectFailed = 3151;  // an ODBC connection failed or was lost
inline constexpr int FieldTooSmall = 3163;
inline constexpr int DatabaseExists = 3204;
inline constexpr int ItemNotFound = 3265;
inline constexpr int NullValue = 3314;
inline constexpr int UnrecognizedFormat = 3343;
inline constexpr int OpenedExclusively = 3356;
inline constexpr int ObjectInvalid = 3420;
inline constexpr int OdbcFileRefused = 3423;  // no ODBC driver opens this kind of file
inline constexpr int EngineError = 3000;      // any other engine failure
// Network connections: the sockets' numbers, then the mail and news
// components' own. The components share some numbers with meanings of
// their own.
inline constexpr int NetworkUnreachable = 10051;  // or any other failure of the connection
inline constexpr int ConnectionReset = 10054;
inline constexpr int NotConnected = 10057;
inline constexpr int NoAnswer = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int HostUnreachable = 10065;
inline constexpr int HostNotFound = 11001;
inline constexpr int HostNotFoundTryAgain = 11002;
inline constexpr int HostNotFoundNoRecovery = 11003;
inline constexpr int Refused = 20002;
inline constexpr int RecipientRefused = Refused;  // mail: one recipient; the send goes on
inline constexpr int NewsUnavailable = Refused;   // news: a greeting that is not "ready"
inline constexpr int NewsBadReply = 20003;
inline constexpr int MailSetup = 20005;  // while a message is set up; callers ignore it
inline constexpr int OperationFailed = 20008;
inline constexpr int MailTimedOut = OperationFailed;          // mail: the send timed out
inline constexpr int NewsGroupUnavailable = OperationFailed;  // news: the group is skipped
inline constexpr int Pop3UserRefused = 20011;
inline constexpr int Pop3PasswordRefused = 20012;
inline constexpr int NewsAccessDenied = 20014;
inline constexpr int NewsSecureFailed = 20015;
inline constexpr int TlsFailed = 20020;
inline constexpr int CertificateRejected = 20021;
inline constexpr int StartTlsRefused = 20022;
inline constexpr int MailProtocol = 20030;  // a reply or a failure the transport cannot use
inline constexpr int MailSessionLost = 20031;
inline constexpr int MailBusy = 20032;  // a command while another one runs
// The import wizard's own: no data source to list, and a data source
// failure already reported.
inline constexpr int NoDataSources = 9998;
inline constexpr int SourceReported = 9999;
}  // namespace err

// The description shown for an error number; a generic text for numbers
// outside the catalogue.
QString ErrorDescription(int number);

// A description as the user reads it: the catalogue's texts (also at the
// start of a longer description) in the user's language, the rest as is.
QString DisplayedDescription(const QString& description);

}  // namespace kestrom
