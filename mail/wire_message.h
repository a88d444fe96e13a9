#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include "mail/message_assembly.h"

namespace kestrom::mail {

// Writes the message as it goes on the wire into the file: CR LF line ends,
// every header one line of its own (a CR or LF in a value never starts
// another) folded to 78 characters, encoded words for non-ASCII text and for
// text that cannot fold, the recipients in the envelope only. The body text is 7bit when plain
// ASCII in short lines, else quoted-printable UTF-8; attached files are read as streams and
// base64-encoded. Errors: 53 or 75 for an attachment, 57 for the file.
void WriteWireMessage(const OutgoingMessage& message, const QString& path);

// The domain of an address, as far as it is a host name; "localhost" else.
QString SenderDomain(const QString& address);

// The header lines alone, CR LF after each (for tests and the benchmark).
QByteArray WireHeaders(const OutgoingMessage& message);

// The message written once for every transaction of a send, signed when
// the message has a signer, removed with the object.
class MessageFile {
public:
    // Errors as WriteWireMessage and DkimSigner::Sign give them.
    explicit MessageFile(const OutgoingMessage& message);
    // An empty file, for a message the caller writes (a resumed broadcast's).
    MessageFile();
    QString path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
};

}  // namespace kestrom::mail
