#pragma once

// The texts the broadcast and the test send show.

#include <QString>

namespace kestrom::mail {

struct SendOutcome;

QString NoServerMessage();
QString NoSenderMessage();
QString BadSenderMessage(const QString& address);
QString BadBounceMessage(const QString& address);
// Signing cannot start for that reason.
QString DkimSettingsMessage(const QString& reason);
QString HostMessage(const QString& host);
QString ConnectionTimedOutMessage();
QString SendTimedOutMessage();

// The box after a broadcast: how many the server took, and, when it
// refused some, how many for good and for now with the first few
// addresses and its replies.
QString SentMessage(const QString& messageName, const SendOutcome& outcome);
// The same after the user stopped the broadcast.
QString CancelledMessage(const QString& messageName, const SendOutcome& outcome);
// A broadcast whose journal could not be written or read: why, and what
// the server had taken.
QString JournalFailedMessage(const SendOutcome& outcome);
// For the box of a broadcast that failed part-way: how many the server had
// taken by then; empty when none.
QString AcceptedBefore(const SendOutcome& outcome);

}  // namespace kestrom::mail
