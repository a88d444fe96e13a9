#pragma once

// Who sent a request: the one mailbox of the message's From header. Only
// that header counts, never a "From" elsewhere in the text, and only its
// address, never one written into the display name.

#include <QByteArrayView>
#include <QString>

namespace kestrom::requests {

// The sender's address as the address rules accept it; empty when the
// header block has no From header or more than one, when the header names
// no mailbox or several, or when the address is not acceptable or longer
// than any mail server takes.
QString SenderAddress(QByteArrayView message);

}  // namespace kestrom::requests
