#pragma once

// The settings a broadcast benchmark sends with: the loopback server's plain
// listener and a sender.

#include "config/config_store.h"
#include "config/server_settings.h"

namespace kestrom::bench {

inline void UseLoopbackServer(config::ConfigStore& store, quint16 port) {
    store.EnsureInstalledSections();
    store.writeValue(QStringLiteral("SMTP"), QStringLiteral("SmtpHost"),
                     QStringLiteral("127.0.0.1"));
    store.writeValue(QStringLiteral("SMTP"), QStringLiteral("FromAddr"),
                     QStringLiteral("ann@example.org"));
    config::ServerConnection conn;
    conn.port = port;
    config::PutServerConnection(store, config::Server::Smtp, conn);
}

}  // namespace kestrom::bench
