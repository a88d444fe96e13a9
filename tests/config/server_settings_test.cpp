/*
 * Checks that server connections, addresses, a certificate path and DKIM values come back from the
 * settings store as they were put, and that absent or senseless values are read as defaults. The
 * tests share the fixture's store. Some write with a Put function and read with its Get function,
 * others plant raw text under a key such as SMTP/SmtpPort and look at what the reader makes of it.
 * The sections are installed before anything is planted or put.
 */
#include "config/server_settings.h"

#include "tests/config/config_fixture.h"

namespace kestrom::config::test {
namespace {

using ServerSettingsTest = ConfigFixture;

// A settings file of an earlier version has hosts only: plain connections on
// the standard ports.
TEST_F(ServerSettingsTest, MissingValuesMeanPlainConnectionsOnStandardPorts) {
    store.EnsureInstalledSections();
    plant(QStringLiteral("SMTP/SmtpHost"), QStringLiteral("mail.example.org"));
    const struct {
        Server server;
        int port;
    } cases[] = {
        {Server::Smtp, 25}, {Server::Pop3, 110}, {Server::News, 119}, {Server::Bounce, 110}};
    for (const auto& c : cases) {
        // Nothing but the SMTP host is stored, so the port follows from the server alone: 110 for
        // both Pop3 and Bounce.
        const ServerConnection got = GetServerConnection(store, c.server);
        EXPECT_EQ(got.port, c.port);
        EXPECT_EQ(got.security, Security::None);
        EXPECT_TRUE(got.user.isEmpty());
        EXPECT_TRUE(got.password.isEmpty());
    }
    EXPECT_EQ(GetServerConnection(store, Server::Smtp).host, QStringLiteral("mail.example.org"));
    EXPECT_TRUE(GetTrustedCertificates(store).isEmpty());
    EXPECT_TRUE(GetRemoveRequestsAddress(store).isEmpty());
    EXPECT_TRUE(GetBounceAddress(store).isEmpty());
    EXPECT_TRUE(GetDkimValues(store).isEmpty());
    EXPECT_TRUE(GetBounceServer(store).host.isEmpty());
}

TEST_F(ServerSettingsTest, ValuesRoundTripWithThePasswordProtected) {
    store.EnsureInstalledSections();
    for (Server server : {Server::Smtp, Server::Pop3, Server::News, Server::Bounce}) {
        // Port 2525 is no server's default, so getting it back shows that it was read from the
        // store. Whole structs are compared, so the host has to stay empty too.
        const ServerConnection put{
            {}, 2525, Security::StartTls, QStringLiteral("ann"), QStringLiteral("secret")};
        ASSERT_EQ(PutServerConnection(store, server, put), 0);
        EXPECT_EQ(GetServerConnection(store, server), put);
    }
    // The password must not stand in clear in the file, while the user name is kept as plain text.
    EXPECT_FALSE(fileBytes().contains("secret"));
    EXPECT_EQ(stored(QStringLiteral("POP3/Pop3User")).toString(), QStringLiteral("ann"));

    // Paths are longer than the other values' buffer.
    const QString certs = QStringLiteral("/home/ann/") +
                          QStringLiteral("certificates/").repeated(20) +
                          QStringLiteral("Private CA.pem");
    ASSERT_EQ(PutTrustedCertificates(store, certs), 0);
    EXPECT_EQ(GetTrustedCertificates(store), certs);
    ASSERT_EQ(PutRemoveRequestsAddress(store, QStringLiteral("remove@example.org")), 0);
    EXPECT_EQ(GetRemoveRequestsAddress(store), QStringLiteral("remove@example.org"));

    // The bounce mailbox keeps its values apart from the POP3 server's.
    ASSERT_EQ(PutBounceHost(store, QStringLiteral(" bounces.example.org ")), 0);
    // Port and password were stored by the loop above for Server::Bounce; the host was put on its
    // own and has lost its outer blanks.
    const IncomingServer bounce = GetBounceServer(store);
    EXPECT_EQ(bounce.host, QStringLiteral("bounces.example.org"));
    EXPECT_EQ(bounce.port, 2525);
    EXPECT_EQ(bounce.password, QStringLiteral("secret"));
    EXPECT_EQ(bounce.trustedCertificates, certs);
    // No POP3 host was set in this test, so a bounce host that landed among the POP3 values would
    // show here.
    EXPECT_TRUE(GetIncomingServer(store).host.isEmpty());
    ASSERT_EQ(PutBounceAddress(store, QStringLiteral(" bounces@example.org")), 0);
    EXPECT_EQ(GetBounceAddress(store), QStringLiteral("bounces@example.org"));
    const DkimValues dkim{QStringLiteral("example.org"), QStringLiteral("k2026"),
                          QStringLiteral("/home/ann/k2026.pem")};
    ASSERT_EQ(PutDkimValues(store, dkim), 0);
    EXPECT_EQ(GetDkimValues(store), dkim);
}

// A port or security value that makes no sense falls back to the defaults;
// the standard port follows the security chosen.
TEST_F(ServerSettingsTest, OddValuesFallBackToDefaults) {
    store.EnsureInstalledSections();
    // A port outside 1 to 65535 is replaced by the one that suits the security: "70000" with "1"
    // gives 587, "0" with "2" gives 465. Text after the digits is dropped, so "65535x" is still
    // 65535. Security "7" or "-1" counts as None, which leads to port 25.
    const struct {
        const char* port;
        const char* security;
        int wantPort;
        Security wantSecurity;
    } cases[] = {
        {"0", "2", 465, Security::Tls},         {"70000", "1", 587, Security::StartTls},
        {"abc", "7", 25, Security::None},       {"-5", "-1", 25, Security::None},
        {" 587", "1", 587, Security::StartTls}, {"40000", "0", 40000, Security::None},
        {"65535x", "2", 65535, Security::Tls},  {"65536", "0", 25, Security::None},
    };
    for (const auto& c : cases) {
        plant(QStringLiteral("SMTP/SmtpPort"), QString::fromLatin1(c.port));
        plant(QStringLiteral("SMTP/SmtpSecurity"), QString::fromLatin1(c.security));
        const ServerConnection got = GetServerConnection(store, Server::Smtp);
        EXPECT_EQ(got.port, c.wantPort) << c.port;
        EXPECT_EQ(got.security, c.wantSecurity) << c.security;
    }
}

}  // namespace
}  // namespace kestrom::config::test
