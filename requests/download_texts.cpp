#include "requests/download_texts.h"

#include <QCoreApplication>

#include "net/net_errors.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::requests {

QString NoServerText() {
    return QCoreApplication::translate("kestrom::requests::DownloadTexts",
                                       "You must enter a valid POP3 mail server name on the\n"
                                       "Options Screen before you can use this feature.");
}

QString MailErrorText(const KestromError& error) {
    switch (error.number()) {
        case err::NoAnswer:
            return QCoreApplication::translate("kestrom::requests::DownloadTexts",
                                               "No response from mail server");
        case err::Pop3UserRefused:
            return QCoreApplication::translate("kestrom::requests::DownloadTexts",
                                               "Invalid POP3 user name");
        case err::Pop3PasswordRefused:
            return QCoreApplication::translate("kestrom::requests::DownloadTexts",
                                               "Invalid POP3 password");
        case net::kMailboxUnavailable:
            return QCoreApplication::translate("kestrom::requests::DownloadTexts",
                                               "The mail server cannot open the mailbox now:\n") +
                   error.description();
        default:
            return {};
    }
}

bool IsUnknownHost(int number) {
    return number == err::HostNotFound || number == err::HostNotFoundTryAgain ||
           number == err::HostNotFoundNoRecovery;
}

}  // namespace kestrom::requests
