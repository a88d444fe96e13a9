#pragma once

// What a message in the bounce mailbox is: a bounce (a delivery status
// notification, standard or not) with the recipients that failed, an
// automatic reply, or neither. Only what is certain counts: a recipient is
// a hard bounce where both its address and a permanent reason are found.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrom::requests {

enum class MessageKind { Neither, Bounce, AutomaticReply };

struct FailedRecipient {
    QString address;
    bool hard = false;  // refused for good; else for now (a soft bounce)
    QString status;     // "5.1.1", or the reply code ("550"); empty when none was given
    QString text;       // the reporting server's words
};

struct BounceReading {
    MessageKind kind = MessageKind::Neither;
    // For a bounce: each acceptable address once; may be empty when none of
    // the failed addresses passes the address rules.
    std::vector<FailedRecipient> recipients;
};

// Reads one message as it came from the mailbox. The own addresses (the
// sender's, the reply and the bounce address) are never taken from a
// bounce's text as failed recipients. Never throws: a message that cannot
// be read is Neither. The bytes are read in place; only text parts are
// decoded, each up to a bound.
BounceReading ReadBounce(QByteArrayView message, const QStringList& ownAddresses = {});

}  // namespace kestrom::requests
