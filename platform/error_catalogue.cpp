/*
 * Maps error numbers to English descriptions, translates descriptions for display, and carries
 * errors across code that passes plain status numbers. ErrorDescription supplies the English text
 * that Raise puts into a KestromError, and DisplayedDescription later looks that same text up as
 * the translation key. Where an exception must become a number, StatusOf remembers its description
 * for the thread, and RaiseIfFailed turns the number back into an exception with that description.
 * Status 0 means success throughout.
 */
#include "platform/error_catalogue.h"

#include <QCoreApplication>

#include "platform/kestrom_error.h"

namespace kestrom {

namespace {
// Descriptions are kept and compared in English; they are translated only
// where they are shown.
constexpr const char* kContext = "kestrom::Errors";

// Does not translate: QT_TRANSLATE_NOOP only marks its text for lupdate and leaves the plain
// literal at run time.
QString English(const char* text) { return QString::fromUtf8(text); }
}  // namespace

// Tries the whole description first, then only its first sentence. The order matters, because a
// catalogue text can contain ". " itself, as "Cannot update. Database or object is read-only."
// does.
QString DisplayedDescription(const QString& description) {
    const QByteArray english = description.toUtf8();
    QString shown = QCoreApplication::translate(kContext, english.constData());
    // translate() returns its input when it has no translation, so an unchanged text counts as not
    // found.
    if (shown != description) return shown;
    // A catalogue text with the peer's or the engine's detail after it.
    const qsizetype end = description.indexOf(QStringLiteral(". "));
    // No sentence end with something after it, so there is no detail to split off. Texts without a
    // final period, such as "Overflow", are therefore translated only when they stand alone.
    if (end < 0) return description;
    // For "The server refused the request. 550 No such user", end is 30: the head is the first 31
    // characters with their period, and the rest, " 550 No such user", keeps its leading space and
    // is added untranslated.
    const QByteArray head = description.left(end + 1).toUtf8();
    shown = QCoreApplication::translate(kContext, head.constData());
    return shown == description.left(end + 1) ? description : shown + description.mid(end + 1);
}

// The texts double as translation keys, so rewording one here loses its translation until the
// translation files are updated too. A number without a case, such as err::EngineError or
// err::NoDataSources, gets the generic text at the end.
QString ErrorDescription(int number) {
    switch (number) {
        case err::InvalidCall:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "Invalid procedure call or argument"));
        case err::Overflow:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Overflow"));
        // Number 53, for a file the user named; a missing database file is err::FileNotFound,
        // 3024, with its own text further down.
        case err::FileMissing:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "File not found"));
        case err::DeviceIo:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Device I/O error"));
        case err::FileExists:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "File already exists"));
        case err::DiskFull:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Disk full"));
        case err::PermissionDenied:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Permission denied"));
        case err::FileAccess:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Path/File access error"));
        case err::ObjectNotSet:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Object variable not set"));
        // From here to the last case the texts end with a period. A new one should as well, so
        // that DisplayedDescription can still find it when detail follows after a space.
        case err::NoMoreItems:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "No more data is available."));
        case err::EmptyInput:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Nothing was entered."));
        case err::NothingSelected:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Nothing is selected."));
        case err::AlreadyExists:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The item already exists."));
        case err::NotValid:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors",
                                             "The text holds no acceptable e-mail address."));
        case err::TableLocked:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The table is locked by another operation."));
        case err::TableExists:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The table already exists."));
        case err::Cancelled:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Operation canceled by user."));
        case err::OdbcCallFailed:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "ODBC--call failed."));
        case err::OdbcConnectFailed:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors",
                                             "ODBC--connection to the data source failed."));
        case err::OdbcFileRefused:
            return English(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "This kind of database file cannot be opened through ODBC."));
        case err::UpdateWithoutEdit:
            return English(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "Update or cancel without adding or editing a record."));
        case err::NoCurrentRow:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "No current record."));
        case err::DuplicateKey:
            return English(QT_TRANSLATE_NOOP(
                "kestrom::Errors",
                "The changes were not made because they would create a duplicate value in "
                "the index."));
        case err::FileNotFound:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "Could not find the database file."));
        case err::NoDiskSpace:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Not enough space on disk."));
        case err::ReadOnly:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors",
                                             "Cannot update. Database or object is read-only."));
        case err::DiskError:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "Disk or network error."));
        case err::InvalidPath:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The database path is not valid."));
        case err::CommitWithoutBegin:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "Commit without a transaction begun."));
        case err::DatabaseDamaged:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The database file is damaged."));
        case err::TableNotFound:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The table does not exist."));
        case err::InvalidName:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The name is not a valid table name."));
        case err::FieldTooSmall:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The value is too long for its field."));
        case err::DatabaseExists:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The database file already exists."));
        case err::ItemNotFound:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "Item not found in this collection."));
        case err::NullValue:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The field cannot be empty."));
        case err::UnrecognizedFormat:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The file is not a database."));
        case err::OpenedExclusively:
            return English(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "The database is opened exclusively by another application."));
        case err::ObjectInvalid:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "Object invalid or no longer set."));
        case err::NetworkUnreachable:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors",
                                             "The network connection to the server failed."));
        case err::ConnectionReset:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The server closed the connection."));
        case err::NotConnected:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "There is no connection to the server."));
        case err::NoAnswer:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The server does not answer."));
        case err::ConnectionRefused:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The server refused the connection."));
        case err::HostUnreachable:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The server cannot be reached."));
        // Three resolver results share one text; the error keeps its own number, so callers can
        // still tell them apart.
        case err::HostNotFound:
        case err::HostNotFoundTryAgain:
        case err::HostNotFoundNoRecovery:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The server's host name cannot be resolved."));
        // Also serves err::RecipientRefused and err::NewsUnavailable, which are the same number,
        // 20002. A separate case for either would not compile, so the wording has to suit mail and
        // news alike.
        case err::Refused:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The server refused the request."));
        case err::NewsBadReply:
            return English(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "The news server sent an answer that was not expected."));
        case err::MailSetup:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The message could not be set up."));
        // Number 20008 is also err::MailTimedOut and err::NewsGroupUnavailable, so both show this
        // text unless the thrower supplies a description of its own.
        case err::OperationFailed:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors",
                                             "The server did not complete the operation in time."));
        case err::Pop3UserRefused:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The mail server refused the user name."));
        case err::Pop3PasswordRefused:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The mail server refused the password."));
        case err::NewsAccessDenied:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors", "The news server refused access."));
        case err::NewsSecureFailed:
            return English(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "No secure connection could be made with the news server."));
        case err::TlsFailed:
            return English(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "A secure connection to the mail server could not be made."));
        case err::CertificateRejected:
            return English(QT_TRANSLATE_NOOP(
                "kestrom::Errors", "The mail server's certificate could not be verified."));
        case err::StartTlsRefused:
            return English(
                QT_TRANSLATE_NOOP("kestrom::Errors", "The mail server does not offer STARTTLS."));
        case err::MailProtocol:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors",
                                             "The mail server's answer could not be understood."));
        case err::MailSessionLost:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors",
                                             "The connection to the mail server was lost."));
        case err::MailBusy:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors",
                                             "The mail transport is busy with another command."));
        // Reached by numbers outside the catalogue, so the function returns a non-empty text for
        // every number.
        default:
            return English(QT_TRANSLATE_NOOP("kestrom::Errors",
                                             "Application-defined or object-defined error"));
    }
}

namespace {
// The last error turned into a status, kept as an error object would be:
// one per thread, read back only for the same number.
thread_local int lastNumber = 0;
// Written together with lastNumber by StatusOf; the two are only meaningful as a pair.
thread_local QString lastDescription;
}  // namespace

// Gives the catalogue text alone. An error with further detail has to be thrown as a KestromError
// with its own description.
void Raise(int number) { throw KestromError(number, ErrorDescription(number)); }

// For a catch block that must hand on a number. Each call replaces what the thread remembered
// before, so only the latest error keeps its description.
int StatusOf(const KestromError& error) {
    lastNumber = error.number();
    lastDescription = error.description();
    return error.number();
}

// The counterpart of StatusOf, to be called on the same thread: on another one the remembered pair
// is not visible and the catalogue text is used. After StatusOf returned 20002 for an error with a
// server's reply in its description, passing 20002 here throws that full description again, while
// passing 53 throws "File not found".
void RaiseIfFailed(int status) {
    // Has to come before the comparison: lastNumber starts at 0, so a success would otherwise
    // match it and throw.
    if (status == 0) return;
    if (status == lastNumber) throw KestromError(status, lastDescription);
    Raise(status);
}

}  // namespace kestrom
