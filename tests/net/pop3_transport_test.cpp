// The POP3 role of the mail transport against a real server (dovecot) and a
// scripted peer for what dovecot will not do.
#include <gtest/gtest.h>

#include "net/mail_client.h"
#include "tests/net/transport_recorder.h"
#include "tests/servers/pop3_server.h"
#include "tests/servers/scripted_peer.h"

namespace kestrom::net::test {
namespace {

namespace servers = kestrom::test::servers;

using servers::PeerConnection;
using servers::Pop3Server;
using servers::ScriptedPeer;
using Kind = TransportRecorder::Event::Kind;

QByteArray Message(const QByteArray& subject, const QByteArray& body = "Body text\n") {
    return "From: Ann Example <ann@example.org>\nTo: remove@example.org\nSubject: " + subject +
           "\nMessage-ID: <" + subject.toHex().left(20) + "@example.org>\n\n" + body;
}

class Pop3TransportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new Pop3Server; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->isRunning()) << server_->output().toStdString();
        client_.setTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(3000)});
    }

    ServerSettings account(Security security = Security::None) const {
        ServerSettings s;
        s.host = QStringLiteral("localhost");
        s.port = security == Security::Tls ? server_->tlsPort() : server_->port();
        s.security = security;
        s.user = Pop3Server::kUser;
        s.password = Pop3Server::kPassword;
        s.trustedCertificates = server_->certificate();
        return s;
    }

    // Runs one command; the kind of its end.
    Kind step(const std::function<void()>& command) {
        command();
        EXPECT_TRUE(recorder_.waitForEnd());
        return recorder_.events.empty() ? Kind::Accepted : recorder_.last().kind;
    }

    static Pop3Server* server_;
    MailClient client_;
    TransportRecorder recorder_{client_};
};

Pop3Server* Pop3TransportTest::server_ = nullptr;

// A download: log in, count, fetch and decode each message, delete some,
// close; what was deleted is gone from the server, the rest stays.
TEST_F(Pop3TransportTest, LogsInFetchesDecodesDeletesAndCloses) {
    for (Security security : {Security::None, Security::StartTls, Security::Tls}) {
        server_->setMessages({Message("Please REMOVE me"),
                              Message("=?UTF-8?B?R3LDvMOfZSwgdW5zdWJzY3JpYmU=?=",
                                      "..a line that starts with a dot\n"),
                              Message("Hello there")});
        recorder_.clear();
        ASSERT_EQ(step([&] { client_.Connect(account(security), true); }), Kind::Done)
            << static_cast<int>(security) << " " << recorder_.errorNumber();
        EXPECT_EQ(client_.messageCount(), 3);

        QStringList subjects;
        for (int n = 1; n <= 3; ++n) {
            ASSERT_EQ(step([&] { client_.Fetch(n); }), Kind::Done) << n;
            ASSERT_EQ(client_.Decode(), 0);
            const QStringList lines = client_.headerText().split(QStringLiteral("\r\n"));
            EXPECT_TRUE(lines.contains(QStringLiteral("From: Ann Example <ann@example.org>")));
            for (const QString& line : lines) {
                if (line.startsWith(u"Subject: ")) subjects << line.mid(9);
            }
            if (n != 3) {
                ASSERT_EQ(step([&] { client_.Delete(); }), Kind::Done) << n;
            }
        }
        EXPECT_EQ(subjects, QStringList({QStringLiteral("Please REMOVE me"),
                                         QStringLiteral("Grüße, unsubscribe"),
                                         QStringLiteral("Hello there")}));
        EXPECT_TRUE(client_.fetchedMessage().endsWith("Body text\r\n"));
        ASSERT_EQ(step([&] { client_.Close(); }), Kind::Done);

        const QList<QByteArray> left = server_->messages();
        ASSERT_EQ(left.size(), 1) << static_cast<int>(security);
        EXPECT_TRUE(left[0].contains("Subject: Hello there"));
        EXPECT_FALSE(recorder_.lines.join(u'\n').contains(Pop3Server::kPassword));
        EXPECT_TRUE(recorder_.lines.contains(QStringLiteral("PASS ****")));
    }
}

TEST_F(Pop3TransportTest, TheDotStuffedLinesOfAMessageComeBackAsTheyWere) {
    server_->setMessages({Message("dots", "..x\n.\n...\nend\n")});
    ASSERT_EQ(step([&] { client_.Connect(account(), true); }), Kind::Done);
    ASSERT_EQ(step([&] { client_.Fetch(1); }), Kind::Done);
    EXPECT_TRUE(client_.fetchedMessage().endsWith("\r\n..x\r\n.\r\n...\r\nend\r\n"));
    ASSERT_EQ(step([&] { client_.Close(); }), Kind::Done);
}

// Dovecot answers every USER with +OK and refuses at PASS, so that it never
// tells which names exist: a wrong user is a refused password there. A
// server that refuses the USER itself gives 20011.
TEST_F(Pop3TransportTest, RefusedLoginsTellTheUserFromThePassword) {
    server_->setMessages({});
    ScriptedPeer refusesUser([](PeerConnection& c, int) {
        c.send("+OK ready\r\n");
        c.readLine();
        c.send("-ERR no such mailbox\r\n");
        c.readLine();
    });
    const struct {
        const char* name;
        bool peer;
        const char* user;
        const char* password;
        int number;
    } cases[] = {
        {"wrong password", false, "remover", "wrong", 20012},
        {"unknown user at dovecot", false, "nobody-here", "pop-Secret-1", 20012},
        {"user refused", true, "remover", "pop-Secret-1", 20011},
    };
    for (const auto& c : cases) {
        recorder_.clear();
        ServerSettings s = account();
        if (c.peer) {
            s.host = QStringLiteral("127.0.0.1");
            s.port = refusesUser.port();
        }
        s.user = QString::fromLatin1(c.user);
        s.password = QString::fromLatin1(c.password);
        ASSERT_EQ(step([&] { client_.Connect(s, true); }), Kind::Error) << c.name;
        EXPECT_EQ(recorder_.last().number, c.number) << c.name;
    }
}

// One connection carries the whole download: a server that loses it in the
// middle is an error, never a quiet new session with other numbers.
TEST_F(Pop3TransportTest, ADownloadIsOneSession) {
    ScriptedPeer peer([](PeerConnection& c, int) {
        c.send("+OK ready\r\n");
        for (;;) {
            const QByteArray line = c.readLine();
            if (line.isNull()) return;
            if (line.startsWith("STAT"))
                c.send("+OK 2 20\r\n");
            else if (line.startsWith("LIST"))
                c.send("+OK 1 10\r\n");
            else if (line.startsWith("RETR")) {
                c.send("+OK\r\nSubject: x\r\n\r\nbody\r\n");
                c.drop();
                return;
            } else
                c.send("+OK\r\n");
        }
    });
    ServerSettings s = account();
    s.host = QStringLiteral("127.0.0.1");
    s.port = peer.port();
    ASSERT_EQ(step([&] { client_.Connect(s, true); }), Kind::Done);
    EXPECT_EQ(client_.messageCount(), 2);
    ASSERT_EQ(step([&] { client_.Fetch(1); }), Kind::Error);
    EXPECT_EQ(recorder_.last().number, 10054);
    ASSERT_EQ(step([&] { client_.Delete(); }), Kind::Error);
    EXPECT_EQ(recorder_.last().number, 20031);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_FALSE(peer.received().contains("DELE 1"));
}

// STARTTLS chosen means TLS or nothing: a server that refuses it never sees
// the user name or the password.
TEST_F(Pop3TransportTest, ARefusedStartTlsSendsNoLogin) {
    ScriptedPeer peer([](PeerConnection& c, int) {
        c.send("+OK ready\r\n");
        while (!c.readLine().isNull()) c.send("-ERR not here\r\n");
    });
    ServerSettings s = account(Security::StartTls);
    s.host = QStringLiteral("127.0.0.1");
    s.port = peer.port();
    ASSERT_EQ(step([&] { client_.Connect(s, true); }), Kind::Error);
    EXPECT_EQ(recorder_.last().number, 20022);
    TransportRecorder::settle(100);
    EXPECT_EQ(peer.received(), QByteArrayList({"STLS"}));
}

TEST_F(Pop3TransportTest, ServersThatCannotBeReachedOrDoNotAnswer) {
    ScriptedPeer silent([](PeerConnection& c, int) { c.readLine(3000); });
    const struct {
        const char* host;
        quint16 port;
        int number;
    } cases[] = {
        {"no-such-host.invalid", 110, 11001},
        {"127.0.0.1", servers::FreePort(), 10061},
        {"127.0.0.1", silent.port(), 10060},
    };
    client_.setTimeouts({std::chrono::milliseconds(3000), std::chrono::milliseconds(500)});
    for (const auto& c : cases) {
        recorder_.clear();
        ServerSettings s = account();
        s.host = QString::fromLatin1(c.host);
        s.port = c.port;
        ASSERT_EQ(step([&] { client_.Connect(s, true); }), Kind::Error) << c.host;
        EXPECT_EQ(recorder_.last().number, c.number) << c.host << c.port;
    }
}

}  // namespace
}  // namespace kestrom::net::test
