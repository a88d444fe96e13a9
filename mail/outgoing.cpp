#include "mail/outgoing.h"

#include <QDir>

#include "config/server_settings.h"
#include "mail/wire_message.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::mail {

net::ServerSettings OutgoingServer(const config::ConfigStore& store,
                                   const OutgoingMessage& message) {
    config::OutgoingServer s = config::GetOutgoingServer(store);
    s.host = message.host;
    s.clientName = SenderDomain(message.fromAddr);
    return s;
}

MessageFile::MessageFile(const OutgoingMessage& message)
    : file_(QDir::tempPath() + QStringLiteral("/kestrom-message-XXXXXX.eml")) {
    if (!file_.open()) Raise(err::DeviceIo);
    file_.close();
    WriteWireMessage(message, file_.fileName());
}

}  // namespace kestrom::mail
