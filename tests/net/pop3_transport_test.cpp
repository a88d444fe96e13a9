// The POP3 role of the mail transport against a real server (dovecot) and a
// scripted server for what dovecot will not do.
#include <gtest/gtest.h>

#include "net/mail_client.h"
#include "net/net_errors.h"
#include "tests/net/transport_recorder.h"
#include "tests/servers/pop3_server.h"
#include "tests/servers/scripted_stream.h"

namespace kestrom::net::test {
namespace {

namespace servers = kestrom::test::servers;

using servers::Pop3Server;
using servers::ScriptedServer;
using servers::ScriptedStream;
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

// A message of about the size given, with a header of its own.
QByteArray BigMessage(const QByteArray& subject, qsizetype size) {
    QByteArray body;
    const QByteArray line = QByteArray(76, 'b') + "\r\n";
    while (body.size() < size) body += line;
    return Message(subject, body);
}

TEST_F(Pop3TransportTest, AHeaderFetchUsesTopAndKeepsTheHeaderOnly) {
    server_->setMessages({BigMessage("Please remove me", 20 << 20), Message("Small one")});
    ASSERT_EQ(step([&] { client_.Connect(account(), true); }), Kind::Done);
    ASSERT_EQ(step([&] { client_.FetchHeader(1); }), Kind::Done);
    ASSERT_EQ(client_.Decode(), 0);
    EXPECT_TRUE(client_.headerText().contains(QStringLiteral("Subject: Please remove me")));
    EXPECT_FALSE(client_.fetchedMessage().contains("bbbb"));
    EXPECT_LT(client_.fetchedMessage().size(), 1024);
    EXPECT_TRUE(recorder_.lines.contains(QStringLiteral("TOP 1 0")));
    EXPECT_FALSE(recorder_.lines.contains(QStringLiteral("RETR 1")));
    // A whole fetch after it brings the whole message.
    ASSERT_EQ(step([&] { client_.Fetch(2); }), Kind::Done);
    EXPECT_TRUE(client_.fetchedMessage().endsWith("Body text\r\n"));
    ASSERT_EQ(step([&] { client_.Close(); }), Kind::Done);
}

// Messages fetched earlier are deleted by their numbers, which stay those
// of the login; a number the server does not hold is refused.
TEST_F(Pop3TransportTest, DeletesMessagesByNumberAfterLaterFetches) {
    server_->setMessages({Message("one"), Message("two"), Message("three")});
    ASSERT_EQ(step([&] { client_.Connect(account(), true); }), Kind::Done);
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(step([&] { client_.FetchHeader(n); }), Kind::Done);
    ASSERT_EQ(step([&] { client_.Delete(3); }), Kind::Done);
    ASSERT_EQ(step([&] { client_.Delete(1); }), Kind::Done);
    ASSERT_EQ(step([&] { client_.Delete(1); }), Kind::Error);
    EXPECT_EQ(recorder_.last().number, err::MailProtocol);
    // The refusal ended the session without a QUIT: nothing was removed.
    EXPECT_EQ(server_->messages().size(), 3);

    ASSERT_EQ(step([&] { client_.Connect(account(), true); }), Kind::Done);
    ASSERT_EQ(step([&] { client_.Delete(3); }), Kind::Done);
    ASSERT_EQ(step([&] { client_.Delete(1); }), Kind::Done);
    ASSERT_EQ(step([&] { client_.Close(); }), Kind::Done);
    const QList<QByteArray> left = server_->messages();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].contains("Subject: two"));
}

// Dovecot answers every USER with +OK and refuses at PASS, so that it never
// tells which names exist: a wrong user is a refused password there.
TEST_F(Pop3TransportTest, RefusedLoginsAtDovecotAreRefusedPasswords) {
    server_->setMessages({});
    const struct {
        const char* name;
        const char* user;
        const char* password;
    } cases[] = {
        {"wrong password", "remover", "wrong"},
        {"unknown user", "nobody-here", "pop-Secret-1"},
    };
    for (const auto& c : cases) {
        recorder_.clear();
        ServerSettings s = account();
        s.user = QString::fromLatin1(c.user);
        s.password = QString::fromLatin1(c.password);
        ASSERT_EQ(step([&] { client_.Connect(s, true); }), Kind::Error) << c.name;
        EXPECT_EQ(recorder_.last().number, err::Pop3PasswordRefused) << c.name;
    }
}

TEST_F(Pop3TransportTest, ServersThatCannotBeReached) {
    const struct {
        const char* host;
        quint16 port;
        int number;
    } cases[] = {
        {"no-such-host.invalid", 110, err::HostNotFound},
        {"127.0.0.1", servers::FreePort(), err::ConnectionRefused},
    };
    for (const auto& c : cases) {
        recorder_.clear();
        ServerSettings s = account();
        s.host = QString::fromLatin1(c.host);
        s.port = c.port;
        ASSERT_EQ(step([&] { client_.Connect(s, true); }), Kind::Error) << c.host;
        EXPECT_EQ(recorder_.last().number, c.number) << c.host << c.port;
    }
}

// ---------------------------------------------------------------------------
// Against a scripted server

// A mailbox of two messages that takes any login; the test's own answers
// come first.
using Answer = std::function<bool(ScriptedStream&, const QByteArray& line)>;
ScriptedServer::Script Mailbox(Answer answer = {}) {
    return [answer](ScriptedStream& s, const QByteArray& line) {
        if (answer && answer(s, line)) return;
        if (line.isNull()) return s.reply("+OK ready\r\n");
        if (line.startsWith("STAT")) return s.reply("+OK 2 20\r\n");
        if (line.startsWith("LIST")) return s.reply("+OK 1 10\r\n");
        if (line == "QUIT") {
            s.reply("+OK bye\r\n");
            return s.drop();
        }
        if (line.startsWith("RETR") || line.startsWith("TOP")) {
            return s.reply("+OK\r\nSubject: x\r\n\r\nbody\r\n.\r\n");
        }
        s.reply(line == "CAPA" ? "-ERR no\r\n" : "+OK\r\n");
    };
}

class Pop3ScriptedTest : public ::testing::Test {
protected:
    Pop3ScriptedTest() {
        client_.setTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(3000)});
    }

    // Connects to the scripted server; the kind of the connect's end.
    Kind connect(ScriptedServer& server, Security security = Security::None) {
        client_.setStreams(server.streams());
        ServerSettings s;
        s.host = QStringLiteral("pop.example.org");
        s.security = security;
        s.user = QStringLiteral("ann");
        s.password = QStringLiteral("s3cret");
        return step([&] { client_.Connect(s, true); });
    }
    Kind step(const std::function<void()>& command) {
        command();
        EXPECT_TRUE(recorder_.waitForEnd());
        return recorder_.events.empty() ? Kind::Accepted : recorder_.last().kind;
    }
    int lastError() const { return recorder_.last().number; }

    MailClient client_;
    TransportRecorder recorder_{client_};
};

// A refusal names the wrong user or password, unless the server's response
// code says that the mailbox itself cannot be opened.
TEST_F(Pop3ScriptedTest, LoginRefusalsByWhatTheServerSays) {
    const struct {
        const char* at;
        const char* reply;
        int number;
    } cases[] = {
        {"USER", "-ERR no such mailbox", err::Pop3UserRefused},
        {"PASS", "-ERR [AUTH] Authentication failed.", err::Pop3PasswordRefused},
        {"PASS", "-ERR [IN-USE] Mailbox is locked by another POP3 session.", kMailboxUnavailable},
        {"PASS", "-ERR [SYS/TEMP] Try again later.", kMailboxUnavailable},
        {"USER", "-ERR [LOGIN-DELAY] Too soon.", kMailboxUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        recorder_.clear();
        const QByteArray at(c.at), reply = QByteArray(c.reply) + "\r\n";
        ScriptedServer server(Mailbox([&](ScriptedStream& s, const QByteArray& line) {
            if (!line.startsWith(at)) return false;
            s.reply(reply);
            return true;
        }));
        ASSERT_EQ(connect(server), Kind::Error);
        EXPECT_EQ(lastError(), c.number);
        EXPECT_EQ(recorder_.last().description, QString::fromLatin1(c.reply + 5));
        EXPECT_EQ(server.received().contains("PASS s3cret"), at == "PASS");
    }
}

// One connection carries the whole download: a server that loses it in the
// middle is an error, never a quiet new session with other numbers.
TEST_F(Pop3ScriptedTest, ADownloadIsOneSession) {
    ScriptedServer server(Mailbox([](ScriptedStream& s, const QByteArray& line) {
        if (!line.startsWith("RETR")) return false;
        s.reply("+OK\r\nSubject: x\r\n\r\nbody\r\n");
        s.drop();
        return true;
    }));
    ASSERT_EQ(connect(server), Kind::Done);
    EXPECT_EQ(client_.messageCount(), 2);
    ASSERT_EQ(step([&] { client_.Fetch(1); }), Kind::Error);
    EXPECT_EQ(lastError(), err::ConnectionReset);
    ASSERT_EQ(step([&] { client_.Delete(); }), Kind::Error);
    EXPECT_EQ(lastError(), err::MailSessionLost);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_FALSE(server.received().contains("DELE 1"));
}

// STARTTLS chosen means TLS or nothing: a server that refuses it, or whose
// certificate fails, never sees the user name or the password; what it sent
// in the clear after its go-ahead is not taken for an answer.
TEST_F(Pop3ScriptedTest, StartTlsOrNoLogin) {
    const struct {
        const char* name;
        QByteArray stls;  // the reply to STLS
        bool certificateFails;
        Kind end;
        int number;
    } cases[] = {
        {"refused", "-ERR not here\r\n", false, Kind::Error, err::StartTlsRefused},
        {"certificate rejected", "+OK go\r\n", true, Kind::Error, err::CertificateRejected},
        {"secured, clear text after the go-ahead", "+OK go\r\n+OK injected\r\n", false, Kind::Done,
         0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        recorder_.clear();
        ScriptedServer server(Mailbox([&](ScriptedStream& s, const QByteArray& line) {
            if (line == "STLS") {
                s.reply(k.stls);
                return true;
            }
            return false;
        }));
        if (k.certificateFails) {
            server.failTls(StreamFailure::CertificateRejected, QStringLiteral("untrusted"));
        }
        EXPECT_EQ(connect(server, Security::StartTls), k.end);
        if (k.number != 0) {
            EXPECT_EQ(lastError(), k.number);
        }
        EXPECT_EQ(server.receivedInClear(), QByteArrayList({"STLS"}));
        if (k.end == Kind::Done) {
            EXPECT_EQ(server.received(),
                      QByteArrayList({"STLS", "USER ann", "PASS s3cret", "STAT"}));
        }
    }
}

TEST_F(Pop3ScriptedTest, AServerThatFallsSilentEndsTheStepWithItsNumber) {
    const struct {
        const char* name;
        bool greets;
        int number;
    } cases[] = {
        {"never greets", false, err::NoAnswer},
        {"stops in the message", true, err::MailTimedOut},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        recorder_.clear();
        ScriptedServer server(Mailbox([&](ScriptedStream& s, const QByteArray& line) {
            if (line.isNull() && !k.greets) {
                s.silence();
                return true;
            }
            if (!line.startsWith("RETR")) return false;
            s.reply("+OK\r\nSubject: x\r\n");
            s.silence();
            return true;
        }));
        Kind end = connect(server);
        if (k.greets) {
            ASSERT_EQ(end, Kind::Done);
            end = step([&] { client_.Fetch(1); });
        }
        EXPECT_EQ(end, Kind::Error);
        EXPECT_EQ(lastError(), k.number);
    }
}

// Every reply is bounded: a line without an end, a message that never ends,
// a header that never ends, a message listed larger than a whole fetch
// takes. The fetch ends with an error and the heap stays small all the
// while; a header fetch of a large message keeps the header alone.
TEST_F(Pop3ScriptedTest, RepliesThatNeverEndAreBounded) {
    const QByteArray header = "Subject: the header\r\nFrom: a@example.org\r\n";
    const struct {
        const char* name;
        QByteArray listed;  // the LIST reply
        bool headerOnly;
        QByteArray start;  // the start of the RETR reply, then endless lines
        bool lineEnds;
        qint64 ends;  // bytes after which the message does end; 0: never
        Kind end;
        int number;
    } cases[] = {
        {"a greeting without a line end", {}, false, {}, false, 0, Kind::Error, kReplyTooLong},
        {"a message that never ends", "+OK 1 5000\r\n", false, "+OK\r\n" + header + "\r\n", true, 0,
         Kind::Error, kTooMuchData},
        {"a header that never ends", "+OK 1 5000\r\n", true, "+OK\r\n" + header, true, 0,
         Kind::Error, kTooMuchData},
        {"a message listed too large",
         "+OK 1 9000000000\r\n",
         false,
         {},
         true,
         0,
         Kind::Error,
         kTooMuchData},
        {"a header fetch of 20 MB", "+OK 1 20971520\r\n", true, "+OK\r\n" + header + "\r\n", true,
         20 << 20, Kind::Done, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        recorder_.clear();
        auto endless = [&, sent = std::make_shared<qint64>(0)]() -> QByteArray {
            // Far beyond any bound: a client without one would hold it all.
            if (*sent > (qint64(200) << 20)) return {};
            if (k.ends > 0 && *sent >= k.ends) {
                *sent = qint64(1) << 40;
                return ".\r\n";
            }
            const QByteArray chunk =
                k.lineEnds ? QByteArray(64 * 1024 - 2, 'b') + "\r\n" : QByteArray(64 * 1024, 'x');
            *sent += chunk.size();
            return chunk;
        };
        ScriptedServer server(Mailbox([&](ScriptedStream& s, const QByteArray& line) {
            if (line.isNull() && k.listed.isEmpty()) {
                s.replyEndless(endless);
                return true;
            }
            if (line.startsWith("LIST")) {
                s.reply(k.listed);
                return true;
            }
            if (!line.startsWith("RETR")) return false;
            s.reply(k.start);
            s.replyEndless(endless);
            return true;
        }));
        Pop3Client::Limits limits;
        limits.message = 8 << 20;
        client_.setPop3Limits(limits);
        Kind end = connect(server);
        if (!k.listed.isEmpty()) {
            ASSERT_EQ(end, Kind::Done);
            end = step([&] { k.headerOnly ? client_.FetchHeader(1) : client_.Fetch(1); });
        }
        EXPECT_EQ(end, k.end);
        if (k.number != 0) {
            EXPECT_EQ(lastError(), k.number);
            EXPECT_LT(server.bytesRead(), qint64(40) << 20);
        } else {
            EXPECT_EQ(client_.fetchedMessage(), header + "\r\n");
        }
        EXPECT_LT(server.heapGrowth(), qint64(24) << 20);
        if (k.listed.contains("9000000000")) {
            EXPECT_FALSE(server.received().contains("RETR 1"));
        }
    }
}

}  // namespace
}  // namespace kestrom::net::test
