#pragma once

// The texts the windows of the downloads share.

#include <QString>

namespace kestrom {
class KestromError;
}  // namespace kestrom

namespace kestrom::requests {

// No incoming mail server name is set.
QString NoServerText();
// The server did not answer, or refused the user or the password; empty
// for any other error. A refusal whose reply names another reason (the
// mailbox in use by another session, a fault of the server) is no wrong
// login: empty too, so that the server's own words are shown.
QString MailErrorText(const KestromError& error);
// The host's name could not be looked up (11001 to 11003).
bool IsUnknownHost(int number);

}  // namespace kestrom::requests
