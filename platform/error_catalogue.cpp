#include "platform/error_catalogue.h"

#include "platform/kestrom_error.h"

namespace kestrom {

QString ErrorDescription(int number) {
    switch (number) {
        case err::InvalidCall:
            return QStringLiteral("Invalid procedure call or argument");
        case err::Overflow:
            return QStringLiteral("Overflow");
        case err::FileMissing:
            return QStringLiteral("File not found");
        case err::DeviceIo:
            return QStringLiteral("Device I/O error");
        case err::FileExists:
            return QStringLiteral("File already exists");
        case err::DiskFull:
            return QStringLiteral("Disk full");
        case err::PermissionDenied:
            return QStringLiteral("Permission denied");
        case err::FileAccess:
            return QStringLiteral("Path/File access error");
        case err::ObjectNotSet:
            return QStringLiteral("Object variable not set");
        case err::NoMoreItems:
            return QStringLiteral("No more data is available.");
        case err::EmptyInput:
            return QStringLiteral("Nothing was entered.");
        case err::NothingSelected:
            return QStringLiteral("Nothing is selected.");
        case err::AlreadyExists:
            return QStringLiteral("The item already exists.");
        case err::NotValid:
            return QStringLiteral("The text holds no acceptable e-mail address.");
        case err::TableLocked:
            return QStringLiteral("The table is locked by another operation.");
        case err::TableExists:
            return QStringLiteral("The table already exists.");
        case err::Cancelled:
            return QStringLiteral("Operation canceled by user.");
        case err::OdbcCallFailed:
            return QStringLiteral("ODBC--call failed.");
        case err::OdbcConnectFailed:
            return QStringLiteral("ODBC--connection to the data source failed.");
        case err::OdbcFileRefused:
            return QStringLiteral("This kind of database file cannot be opened through ODBC.");
        case err::UpdateWithoutEdit:
            return QStringLiteral("Update or cancel without adding or editing a record.");
        case err::NoCurrentRow:
            return QStringLiteral("No current record.");
        case err::DuplicateKey:
            return QStringLiteral(
                "The changes were not made because they would create a duplicate value in "
                "the index.");
        case err::FileNotFound:
            return QStringLiteral("Could not find the database file.");
        case err::NoDiskSpace:
            return QStringLiteral("Not enough space on disk.");
        case err::ReadOnly:
            return QStringLiteral("Cannot update. Database or object is read-only.");
        case err::DiskError:
            return QStringLiteral("Disk or network error.");
        case err::InvalidPath:
            return QStringLiteral("The database path is not valid.");
        case err::CommitWithoutBegin:
            return QStringLiteral("Commit without a transaction begun.");
        case err::DatabaseDamaged:
            return QStringLiteral("The database file is damaged.");
        case err::TableNotFound:
            return QStringLiteral("The table does not exist.");
        case err::InvalidName:
            return QStringLiteral("The name is not a valid table name.");
        case err::FieldTooSmall:
            return QStringLiteral("The value is too long for its field.");
        case err::DatabaseExists:
            return QStringLiteral("The database file already exists.");
        case err::ItemNotFound:
            return QStringLiteral("Item not found in this collection.");
        case err::NullValue:
            return QStringLiteral("The field cannot be empty.");
        case err::UnrecognizedFormat:
            return QStringLiteral("The file is not a database.");
        case err::OpenedExclusively:
            return QStringLiteral("The database is opened exclusively by another application.");
        case err::ObjectInvalid:
            return QStringLiteral("Object invalid or no longer set.");
        case err::NetworkUnreachable:
            return QStringLiteral("The network connection to the server failed.");
        case err::ConnectionReset:
            return QStringLiteral("The server closed the connection.");
        case err::NotConnected:
            return QStringLiteral("There is no connection to the server.");
        case err::NoAnswer:
            return QStringLiteral("The server does not answer.");
        case err::ConnectionRefused:
            return QStringLiteral("The server refused the connection.");
        case err::HostUnreachable:
            return QStringLiteral("The server cannot be reached.");
        case err::HostNotFound:
        case err::HostNotFoundTryAgain:
        case err::HostNotFoundNoRecovery:
            return QStringLiteral("The server's host name cannot be resolved.");
        case err::Refused:
            return QStringLiteral("The server refused the request.");
        case err::NewsBadReply:
            return QStringLiteral("The news server sent an answer that was not expected.");
        case err::MailSetup:
            return QStringLiteral("The message could not be set up.");
        case err::OperationFailed:
            return QStringLiteral("The server did not complete the operation in time.");
        case err::Pop3UserRefused:
            return QStringLiteral("The mail server refused the user name.");
        case err::Pop3PasswordRefused:
            return QStringLiteral("The mail server refused the password.");
        case err::NewsAccessDenied:
            return QStringLiteral("The news server refused access.");
        case err::NewsSecureFailed:
            return QStringLiteral("No secure connection could be made with the news server.");
        case err::TlsFailed:
            return QStringLiteral("A secure connection to the mail server could not be made.");
        case err::CertificateRejected:
            return QStringLiteral("The mail server's certificate could not be verified.");
        case err::StartTlsRefused:
            return QStringLiteral("The mail server does not offer STARTTLS.");
        case err::MailProtocol:
            return QStringLiteral("The mail server's answer could not be understood.");
        case err::MailSessionLost:
            return QStringLiteral("The connection to the mail server was lost.");
        case err::MailBusy:
            return QStringLiteral("The mail transport is busy with another command.");
        default:
            return QStringLiteral("Application-defined or object-defined error");
    }
}

namespace {
// The last error turned into a status, kept as an error object would be:
// one per thread, read back only for the same number.
thread_local int lastNumber = 0;
thread_local QString lastDescription;
}  // namespace

void Raise(int number) { throw KestromError(number, ErrorDescription(number)); }

int StatusOf(const KestromError& error) {
    lastNumber = error.number();
    lastDescription = error.description();
    return error.number();
}

void RaiseIfFailed(int status) {
    if (status == 0) return;
    if (status == lastNumber) throw KestromError(status, lastDescription);
    Raise(status);
}

}  // namespace kestrom
