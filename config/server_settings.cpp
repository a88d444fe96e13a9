/*
 * Reads and writes the connection, address and signing settings of the SMTP, POP3, news and bounce
 * servers. Readers turn a failed read into an empty text or a default, while writers run inside
 * StatusOfRun and hand back the error's number. GetServerConnection picks a server's value names
 * through NamesOf, then takes the security before the port, because the default port depends on
 * it. EndpointOf adds the certificate file to those values, and the four endpoint getters differ
 * only in the Server they pass.
 */
#include "config/server_settings.h"

#include "config/store_calls.h"
#include "config/value_names.h"
#include "platform/text.h"

namespace kestrom::config {

namespace {

// The members refer to the name constants instead of copying them, so bind them only to strings
// that outlive the struct; a temporary would leave a dangling reference.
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
        case Server::Bounce:
            return {kBounceSection,  kBounceHost, kBouncePort,
                    kBounceSecurity, kBounceUser, kBouncePasswd};
        case Server::News:
            break;
    }
    // News leaves the switch and lands here, and so would a new Server value without a case of its
    // own.
    return {kNewsSection, kNntpHost, kNntpPort, kNntpSecurity, kNntpUser, kNntpPasswd};
}

// The leading decimal number of the text after its blanks, when it is a
// port (1 to 65535); 0 otherwise. Ports go beyond the 16-bit numbers of the
// other settings.
int PortNumber(const QString& text) {
    const QString t = Trim(text);
    qsizetype digits = 0;
    // Stopping after six digits keeps toInt below from overflowing. The check against 128 is
    // needed because isDigit also takes the digits of other scripts.
    while (digits < t.size() && digits < 6 && t[digits].isDigit() && t[digits].unicode() < 128) {
        ++digits;
    }
    // "smtp" has no digits and "1234567" has a seventh one, so both give 0; "587 tls" gives 587,
    // as other text after the number is ignored.
    if (digits == 0 || (digits < t.size() && t[digits].isDigit())) return 0;
    const int port = t.left(digits).toInt();
    // 70000 becomes 0 here, which GetServerConnection replaces with the default port.
    return port <= 65535 ? port : 0;
}

}  // namespace

int DefaultPort(Server server, Security security) {
    const bool tls = security == Security::Tls;
    switch (server) {
        case Server::Smtp:
            // STARTTLS is what the submission port speaks.
            return tls ? 465 : security == Security::StartTls ? 587 : 25;
        case Server::Pop3:
        case Server::Bounce:
            // Only Tls has a port of its own; StartTls shares 110 with a plain connection.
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
    // A failed read gives 0, and only 1 and 2 reach the cast, so anything else stored leaves
    // Security::None.
    const int security =
        Quietly([&] { return store.readNumber(n.section, n.security, kValueBuffer); });
    if (security == 1 || security == 2) c.security = static_cast<Security>(security);
    const int port = PortNumber(TextOrEmpty(store, n.section, n.port, kValueBuffer));
    c.port = port > 0 ? port : DefaultPort(server, c.security);
    c.user = TextOrEmpty(store, n.section, n.user, kValueBuffer);
    c.password = Quietly([&] { return store.readPassword(n.section, n.password, kValueBuffer); });
    return c;
}

int PutServerConnection(ConfigStore& store, Server server, const ServerConnection& connection) {
    const Names n = NamesOf(server);
    // The first write that throws ends the run: a failure at the user skips the password, and the
    // port and security written before it are not undone here.
    return StatusOfRun([&] {
        const auto rule = ConfigStore::Section::CreateIfMissing;
        // A port of 0 is stored as it is and reads back as the default port.
        store.writeValue(n.section, n.port, QString::number(connection.port), rule);
        store.writeValue(n.section, n.security,
                         QString::number(static_cast<int>(connection.security)), rule);
        store.writeValue(n.section, n.user, connection.user, rule);
        store.writePassword(n.section, n.password, connection.password, rule);
    });
}

namespace {
ServerEndpoint EndpointOf(const ConfigStore& store, Server server) {
    const ServerConnection c = GetServerConnection(store, server);
    ServerEndpoint e;
    // Blanks around the host are dropped only here; GetServerConnection does not trim them.
    e.host = Trim(c.host);
    e.port = c.port;
    e.security = c.security;
    e.user = c.user;
    e.password = c.password;
    e.trustedCertificates = GetTrustedCertificates(store);
    return e;
}
}  // namespace

OutgoingServer GetOutgoingServer(const ConfigStore& store) {
    return EndpointOf(store, Server::Smtp);
}
IncomingServer GetIncomingServer(const ConfigStore& store) {
    return EndpointOf(store, Server::Pop3);
}
NewsServer GetNewsServer(const ConfigStore& store) { return EndpointOf(store, Server::News); }
IncomingServer GetBounceServer(const ConfigStore& store) {
    return EndpointOf(store, Server::Bounce);
}

QString GetTrustedCertificates(const ConfigStore& store) {
    return TextOrEmpty(store, kProgramSection, kTrustedCerts, kPathBuffer);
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

QString GetBounceAddress(const ConfigStore& store) {
    // The address is an SMTP value, while the bounce mailbox's host and login are in the bounce
    // section.
    return TextOrEmpty(store, kSmtpSection, kBounceAddr, kValueBuffer);
}

int PutBounceAddress(ConfigStore& store, const QString& address) {
    return StatusOfRun([&] {
        store.writeValue(kSmtpSection, kBounceAddr, address, ConfigStore::Section::CreateIfMissing);
    });
}

int PutBounceHost(ConfigStore& store, const QString& host) {
    return StatusOfRun([&] {
        // PutServerConnection leaves the host out, so saving a whole bounce mailbox takes both
        // calls.
        store.writeValue(kBounceSection, kBounceHost, host, ConfigStore::Section::CreateIfMissing);
    });
}

DkimValues GetDkimValues(const ConfigStore& store) {
    DkimValues v;
    v.domain = TextOrEmpty(store, kSmtpSection, kDkimDomain, kValueBuffer);
    v.selector = TextOrEmpty(store, kSmtpSection, kDkimSelector, kValueBuffer);
    v.keyFile = TextOrEmpty(store, kSmtpSection, kDkimKeyFile, kPathBuffer);
    return v;
}

int PutDkimValues(ConfigStore& store, const DkimValues& values) {
    return StatusOfRun([&] {
        const auto rule = ConfigStore::Section::CreateIfMissing;
        store.writeValue(kSmtpSection, kDkimDomain, values.domain, rule);
        store.writeValue(kSmtpSection, kDkimSelector, values.selector, rule);
        store.writeValue(kSmtpSection, kDkimKeyFile, values.keyFile, rule);
    });
}

}  // namespace kestrom::config
