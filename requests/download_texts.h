#pragma once

// The texts the windows of the downloads share.

#include <QString>

namespace kestrom {
class KestromError;
}  // namespace kestrom

namespace kestrom::requests {

// No incoming mail server name is set.
QString NoServerText();
// The server did not answer, refused the user or the password, or could
// not open the mailbox (its own words follow); empty for any other error.
QString MailErrorText(const KestromError& error);
// The host's name could not be looked up (11001 to 11003).
bool IsUnknownHost(int number);

}  // namespace kestrom::requests
