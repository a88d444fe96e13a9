#pragma once

#include <QString>
#include <QTemporaryFile>
#include <memory>

#include "config/config_store.h"
#include "mail/message_assembly.h"
#include "net/mail_transport.h"

namespace kestrom::mail {

// The SMTP server as the transport wants it: the host of the message, the
// port, security and login of the settings, the trusted certificates, and
// the sender's domain as the client's name.
net::ServerSettings OutgoingServer(const config::ConfigStore& store,
                                   const OutgoingMessage& message);

// The message written once for every transaction of a send, removed with
// the object.
class MessageFile {
public:
    // Errors as WriteWireMessage gives them.
    explicit MessageFile(const OutgoingMessage& message);
    QString path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
};

}  // namespace kestrom::mail
