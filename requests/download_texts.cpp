/*
 * Turns a failed download into the words shown to the user, choosing by error number so that the
 * windows of the downloads word the same failure alike.
 */
#include "requests/download_texts.h"

#include "net/net_errors.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::requests {

QString NoServerText() {
    return QStringLiteral(
        "You must enter a valid POP3 mail server name on the\n"
        "Options Screen before you can use this feature.");
}

QString MailErrorText(const KestromError& error) {
    switch (error.number()) {
        case err::NoAnswer:
            return QStringLiteral("No response from mail server");
        case err::Pop3UserRefused:
            return QStringLiteral("Invalid POP3 user name");
        case err::Pop3PasswordRefused:
            return QStringLiteral("Invalid POP3 password");
        case net::kMailboxUnavailable:
            return QStringLiteral("The mail server cannot open the mailbox now:\n") +
                   error.description();
        default:
            // The empty text is a signal, not a message: frmPopImport::Ended tests for it and then
            // shows the general error box with number and description.
            return {};
    }
}

bool IsUnknownHost(int number) {
    return number == err::HostNotFound || number == err::HostNotFoundTryAgain ||
           number == err::HostNotFoundNoRecovery;
}

}  // namespace kestrom::requests
