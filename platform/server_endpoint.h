#pragma once

#include <QString>

namespace kestrom {

enum class Security { None = 0, StartTls = 1, Tls = 2 };

// How a protocol client reaches its server: one value read from the
// configuration store and handed to the client.
struct ServerEndpoint {
    QString host;
    int port = 0;  // 0: the protocol's standard port for the security chosen
    Security security = Security::None;
    QString user;  // empty: no login (the POP3 user is always sent)
    QString password;
    // A PEM file whose authorities are trusted beside the system's; empty for none.
    QString trustedCertificates;
    // SMTP: the name the client gives in EHLO.
    QString clientName = QStringLiteral("localhost");
};

}  // namespace kestrom
