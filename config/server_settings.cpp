#include "config/server_settings.h"

#include "config/store_calls.h"
#include "config/value_names.h"
#include "platform/text.h"

namespace kestrom::config {

namespace {

struct Names {
    const QString& section;
    const QString& host;
    const QString& port;
    const QString& security;
    const QString& user;
    const QString& password;
};

Names NamesOf(Server server) {
    switch (server) {
        case Server::Smtp:
            return {kSmtpSection, kSmtpHost, kSmtpPort, kSmtpSecurity, kSmtpUser, kSmtpPasswd};
        case Server::Pop3:
            return {kPop3Section, kPop3Host, kPop3Port, kPop3Security, kPop3User, kPop3Passwd};
        case Server::News:
            break;
    }
    return {kNewsSection, kNntpHost, kNntpPort, kNntpSecurity, kNntpUser, kNntpPasswd};
}

}  // namespace

int DefaultPort(Server server, Security security) {
    const bool tls = security == Security::Tls;
    switch (server) {
        case Server::Smtp:
            return tls ? 465 : 25;
        case Server::Pop3:
            return tls ? 995 : 110;
        case Server::News:
            break;
    }
    return tls ? 563 : 119;
}

ServerConnection GetServerConnection(const ConfigStore& store, Server server) {
    const Names n = NamesOf(server);
    ServerConnection c;
    c.host = TextOrEmpty(store, n.section, n.host, kValueBuffer);
    const int security =
        Quietly([&] { return store.readNumber(n.section, n.security, kValueBuffer); });
    if (security == 1 || security == 2) c.security = static_cast<Security>(security);
    // Ports run past the 16-bit numbers of the other values.
    const int port =
        Quietly([&] { return Trim(store.readValue(n.section, n.port, kValueBuffer)).toInt(); });
    c.port = port > 0 && port <= 65535 ? port : DefaultPort(server, c.security);
    c.user = TextOrEmpty(store, n.section, n.user, kValueBuffer);
    c.password = Quietly([&] { return store.readPassword(n.section, n.password, kValueBuffer); });
    return c;
}

int PutServerConnection(ConfigStore& store, Server server, const ServerConnection& connection) {
    const Names n = NamesOf(server);
    return StatusOfRun([&] {
        const auto rule = ConfigStore::Section::CreateIfMissing;
        store.writeValue(n.section, n.port, QString::number(connection.port), rule);
        store.writeValue(n.section, n.security,
                         QString::number(static_cast<int>(connection.security)), rule);
        store.writeValue(n.section, n.user, connection.user, rule);
        store.writePassword(n.section, n.password, connection.password, rule);
    });
}

QString GetTrustedCertificates(const ConfigStore& store) {
    return TextOrEmpty(store, kProgramSection, kTrustedCerts, kValueBuffer);
}

int PutTrustedCertificates(ConfigStore& store, const QString& path) {
    return StatusOfRun([&] {
        store.writeValue(kProgramSection, kTrustedCerts, path,
                         ConfigStore::Section::CreateIfMissing);
    });
}

QString GetRemoveRequestsAddress(const ConfigStore& store) {
    return TextOrEmpty(store, kPop3Section, kRemoveAddr, kValueBuffer);
}

int PutRemoveRequestsAddress(ConfigStore& store, const QString& address) {
    return StatusOfRun([&] {
        store.writeValue(kPop3Section, kRemoveAddr, address, ConfigStore::Section::CreateIfMissing);
    });
}

}  // namespace kestrom::config
