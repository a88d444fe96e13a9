#pragma once

// Error numbers of the protocol clients' own, beside the shared ones of
// platform/error_catalogue.h. Each failure carries its own text.

#include <QObject>
#include <QString>
#include <functional>

#include "net/byte_stream.h"
#include "platform/kestrom_error.h"

namespace kestrom::net {

// A server's line or reply is longer than the client takes.
inline constexpr int kReplyTooLong = 20040;
// A server sent more than its request can bring: more lines than the
// articles asked for, a group list or a message beyond its limit.
inline constexpr int kTooMuchData = 20041;
// A login is set for a mail server that offers none the client can use.
inline constexpr int kNoLoginOffered = 20042;
// A POP3 server refused the login with a response code (RFC 3206) other
// than [AUTH]: the mailbox is locked, or the server cannot open it now.
inline constexpr int kMailboxUnavailable = 20043;

// A failed connection to a mail server (SMTP or POP3) as the mail
// transport reports it.
KestromError MailStreamError(StreamFailure failure, const QString& detail, const QString& host);

// Runs the action from the event loop unless the counter (of connections
// and aborts) has moved on by then.
inline void RunLater(QObject* context, const quint64& counter, std::function<void()> action) {
    QMetaObject::invokeMethod(
        context,
        [&counter, at = counter, action = std::move(action)] {
            if (counter == at) action();
        },
        Qt::QueuedConnection);
}

}  // namespace kestrom::net
