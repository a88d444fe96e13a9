#include "mail/send_context.h"

namespace kestrom::mail {

// Qt's message boxes show a carriage return after a line feed as an empty
// line, so the lines are joined by line feeds alone.
QString NoServerMessage() {
    return QStringLiteral(
        "No Mail Server name was found. Please enter a valid Mail Server\n"
        "name on the \"Servers\"tab of the Options dialog.");
}

QString NoSenderMessage() {
    return QStringLiteral(
        "No sender address was found. Please enter your Email address on the\n"
        "\"Identity\" tab of the Options dialog.");
}

QString HostMessage(const QString& host) {
    return QStringLiteral("Mail host ") + host +
           QStringLiteral(" does not respond. If this\nHost Name Is correct, try again later.");
}

QString ConnectionTimedOutMessage() {
    return QStringLiteral(
        "Kestrom is unable to connect to your Mail Server\n"
        "at this time. If you use a modem to connect to a network,\n"
        "try re-dialing before attempting to resend.");
}

}  // namespace kestrom::mail
