#include "requests/download_texts.h"

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::requests {

QString NoServerText() {
    return QStringLiteral(
        "You must enter a valid POP3 mail server name on the\n"
        "Options Screen before you can use this feature.");
}

namespace {

// An RFC 3206 response code other than [AUTH] at the reply's start.
bool NamesAnotherReason(const QString& reply) {
    return reply.startsWith(u'[') && !reply.startsWith(u"[AUTH]", Qt::CaseInsensitive);
}

}  // namespace

QString MailErrorText(const KestromError& error) {
    const int number = error.number();
    if ((number == err::Pop3UserRefused || number == err::Pop3PasswordRefused) &&
        NamesAnotherReason(error.description())) {
        return {};
    }
    switch (number) {
        case err::NoAnswer:
            return QStringLiteral("No response from mail server");
        case err::Pop3UserRefused:
            return QStringLiteral("Invalid POP3 user name");
        case err::Pop3PasswordRefused:
            return QStringLiteral("Invalid POP3 password");
        default:
            return {};
    }
}

bool IsUnknownHost(int number) {
    return number == err::HostNotFound || number == err::HostNotFoundTryAgain ||
           number == err::HostNotFoundNoRecovery;
}

}  // namespace kestrom::requests
