// The SMTP role of the mail transport against a real server (aiosmtpd),
// with PIPELINING offered and without.
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryFile>
#include <memory>

#include "net/mail_client.h"
#include "net/net_errors.h"
#include "tests/net/transport_recorder.h"
#include "tests/servers/smtp_server.h"

namespace kestrom::net::test {
namespace {

namespace servers = kestrom::test::servers;

using servers::SmtpServer;
using Kind = TransportRecorder::Event::Kind;

// The line holding a single dot is what ends the DATA phase in SMTP. A sender that did not double
// leading dots would have its message cut off there, before "last", and the comparison with the
// received data would fail.
const QByteArray kMessage =
    "From: Ann <ann@example.org>\r\nTo: undisclosed-recipients:;\r\nSubject: Hello\r\n\r\n"
    "First line\r\n.A line that starts with a dot\r\n..two dots\r\n.\r\nlast\r\n";

// One server serves the whole suite, while the message file, client and recorder are made anew for
// each test. A test builds its settings with plain() or secured() and its mail with envelope(). It
// then runs the client and compares what the server recorded with what the recorder heard.
class SmtpTransportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new SmtpServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // A failed assertion here keeps the test body from running, so a server that did not start
    // shows its own output instead of a row of failed sends. The server outlives each test, so its
    // records are cleared first.
    void SetUp() override {
        ASSERT_TRUE(server_->isRunning()) << server_->output().toStdString();
        server_->clear();
        ASSERT_TRUE(file_.open());
        file_.write(kMessage);
        // The envelope carries the file's name, not its bytes, so the text must have left the
        // write buffer before a send.
        file_.flush();
        client_.setTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(2000)});
    }

    // The server offers PIPELINING, unless the client names itself
    // "lockstep…".
    ServerSettings plain(const QString& clientName = QStringLiteral("example.org")) const {
        ServerSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server_->plainPort();
        s.clientName = clientName;
        return s;
    }
    // The first name gets PIPELINING and the second, by its "lockstep" prefix, does not. Tests
    // that loop over the pair expect the same results from both ways of talking.
    static inline const QStringList kBothWays = {QStringLiteral("example.org"),
                                                 QStringLiteral("lockstep.example.org")};

    // The listener of the security chosen, reached by the certificate's name.
    ServerSettings secured(Security security, bool trusted = true) const {
        // With trusted set to false the server's certificate is not named in the settings, and a
        // TLS connect is then expected to fail with 20021. Without security this still gives the
        // plain port, but under the name localhost.
        ServerSettings s = plain();
        s.host = QStringLiteral("localhost");
        s.security = security;
        s.port = security == Security::StartTls ? server_->startTlsPort()
                 : security == Security::Tls    ? server_->tlsPort()
                                                : server_->plainPort();
        if (trusted) s.trustedCertificates = server_->certificate();
        return s;
    }

    // The sender can also pick the server's behaviour: the tests pass refused@, rejectdata@,
    // deferdata@ or limit30@ and expect the matching answer.
    Envelope envelope(const QStringList& recipients,
                      const QString& sender = QStringLiteral("ann@example.org")) {
        return {sender, recipients, file_.fileName()};
    }

    // The server's records and the signals of the last run forgotten.
    void fresh() {
        // Clearing the recorder also drops ends not yet waited for. One left over would make the
        // next waitForEnd() return at once, before its own operation had finished.
        server_->clear();
        recorder_.clear();
    }

    // Connect, send and close; false when a step ended otherwise than with Done.
    bool sendAll(const ServerSettings& server, const Envelope& e) {
        // Each of the three operations uses up one end. A refused recipient is not an end, so this
        // returns true even when the server took nobody; callers check accepted() and the error
        // count for that. After a failed step it returns without calling Close().
        client_.Connect(server, false);
        if (!recorder_.waitForEnd() || recorder_.last().kind != Kind::Done) return false;
        client_.Send(e);
        if (!recorder_.waitForEnd() || recorder_.last().kind != Kind::Done) return false;
        client_.Close();
        return recorder_.waitForEnd() && recorder_.last().kind == Kind::Done;
    }

    // Counts from zero: Numbered(3) gives user0, user1 and user2 at example.net. The prefix
    // "refuse" makes addresses that the server turns down.
    static QStringList Numbered(int count, const QString& prefix = QStringLiteral("user")) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << QStringLiteral("%1%2@example.net").arg(prefix).arg(i);
        return out;
    }

    static SmtpServer* server_;
    QTemporaryFile file_;
    MailClient client_;
    // Must stay declared after client_: members are built in the order of declaration, and the
    // recorder connects to the client's signals in its constructor.
    TransportRecorder recorder_{client_};
};

SmtpServer* SmtpTransportTest::server_ = nullptr;

TEST_F(SmtpTransportTest, SendsTheMessageAsItIsAndGoesOnPastARefusedRecipient) {
    const QStringList to = {QStringLiteral("ann@example.net"),
                            QStringLiteral("refuse1@example.net"),
                            QStringLiteral("bob@example.net")};
    for (const QString& name : kBothWays) {
        SCOPED_TRACE(name.toStdString());
        fresh();
        ASSERT_TRUE(sendAll(plain(name), envelope(to)));

        // One refused recipient out of three must not split or stop the mail: a single transaction
        // arrives, with the first and third address.
        const auto t = server_->transactions();
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].mailFrom, QStringLiteral("ann@example.org"));
        EXPECT_EQ(t[0].recipients, QStringList({to[0], to[2]}));
        // The server took the dot-stuffed lines back to what the file holds.
        EXPECT_EQ(t[0].data, kMessage);
        // These are positions in the envelope's list, not in the transaction. The third address is
        // therefore 2, although the server lists it second.
        EXPECT_EQ(recorder_.accepted(), QList<int>({0, 2}));
        ASSERT_EQ(recorder_.count(Kind::Error, 20002), 1);
        // The first event is the Done of Connect, so the refusal, raised during Send, is the
        // second. Its description begins with the address concerned.
        EXPECT_TRUE(recorder_.events[1].description.startsWith(to[1]));
        ASSERT_EQ(recorder_.refusals.size(), 1u);
        EXPECT_EQ(recorder_.refusals[0].recipient, 1);
        EXPECT_EQ(recorder_.refusals[0].code, 550);
        EXPECT_TRUE(recorder_.refusals[0].reply.contains(u"User unknown"));
        EXPECT_TRUE(recorder_.lines.contains(QStringLiteral("RCPT TO:<refuse1@example.net>")));
        EXPECT_TRUE(recorder_.lines.contains(QStringLiteral("EHLO ") + name));
        ASSERT_FALSE(recorder_.progress.empty());
        // The last progress report has to reach its total.
        EXPECT_EQ(recorder_.progress.back().first, recorder_.progress.back().second);
        // Pipelined, DATA goes before the reply to MAIL has come; lock-step after.
        const qsizetype data = recorder_.lines.indexOf(QStringLiteral("DATA"));
        // The search for the reply starts at the MAIL line, because an earlier "250 OK" would give
        // a position before DATA in both ways and hide the difference.
        const qsizetype mailReply = recorder_.lines.indexOf(
            QStringLiteral("250 OK"), recorder_.lines.indexOf(u"MAIL FROM:<ann@example.org>"));
        EXPECT_EQ(data < mailReply, !name.startsWith(u"lockstep"));
    }
}

// Each security choice reaches its listener; a password goes only over TLS
// there, and the protocol lines never show it.
TEST_F(SmtpTransportTest, SecuresAndLogsInAsChosen) {
    const struct {
        Security security;
        bool login;
        const char* listener;
    } cases[] = {
        {Security::None, false, "plain"},
        {Security::StartTls, true, "starttls"},
        {Security::Tls, true, "tls"},
    };
    for (const auto& c : cases) {
        fresh();
        ServerSettings s = secured(c.security);
        // The plain case sends no credentials, and the server must then record an empty login.
        if (c.login) {
            s.user = SmtpServer::kUser;
            s.password = SmtpServer::kPassword;
        }
        ASSERT_TRUE(sendAll(s, envelope({QStringLiteral("ann@example.net")})))
            << c.listener << " " << recorder_.errorNumber();
        const auto t = server_->transactions();
        ASSERT_EQ(t.size(), 1u) << c.listener;
        EXPECT_EQ(t[0].listener, QString::fromLatin1(c.listener));
        EXPECT_EQ(t[0].tls, c.security != Security::None);
        EXPECT_EQ(t[0].login, c.login ? SmtpServer::kUser : QString());
        const QString all = recorder_.lines.join(u'\n');
        EXPECT_FALSE(all.contains(SmtpServer::kPassword)) << c.listener;
        // The PLAIN login joins its identities and the password with NUL characters and encodes
        // them in base64. The search for the bare password would miss that form, so the encoded
        // one is looked for as well.
        EXPECT_FALSE(all.contains(QString::fromLatin1(
            (SmtpServer::kUser + QChar(0) + SmtpServer::kUser + QChar(0) + SmtpServer::kPassword)
                .toUtf8()
                .toBase64())));
        // The mask has to be there, which shows that the login was logged with its secret replaced
        // and not merely left out of the lines.
        if (c.login) {
            EXPECT_TRUE(all.contains(QStringLiteral("****"))) << c.listener;
        }
    }
}

// What stops a send before anything is accepted, with the number a caller
// tells apart.
TEST_F(SmtpTransportTest, RefusalsAndSecurityFailuresEndTheOperation) {
    // Numbers such as 535, 550, 554 and 451 are the server's own reply codes handed on, while
    // 20021, 20022 and kNoLoginOffered are told by the client. A null password means that no login
    // is asked for.
    const struct {
        const char* name;
        Security security;
        int port;  // 0 plain, 1 STARTTLS, 2 TLS
        bool trust;
        const char* password;
        const char* sender;
        bool failsAtConnect;
        int number;
    } cases[] = {
        {"wrong password", Security::Tls, 2, true, "wrong", "ann@example.org", true, 535},
        {"no STARTTLS offered", Security::StartTls, 0, true, "s3cret-Pass", "ann@example.org", true,
         20022},
        {"untrusted certificate", Security::Tls, 2, false, nullptr, "ann@example.org", true, 20021},
        {"refused sender", Security::None, 0, true, nullptr, "refused@example.org", false, 550},
        {"rejected after the data", Security::None, 0, true, nullptr, "rejectdata@example.org",
         false, 554},
        {"deferred after the data", Security::None, 0, true, nullptr, "deferdata@example.org",
         false, 451},
        {"no login offered", Security::None, 0, true, "s3cret-Pass", "ann@example.org", true,
         kNoLoginOffered},
    };
    for (const auto& c : cases) {
        fresh();
        ServerSettings s = secured(c.security, c.trust);
        // STARTTLS asked of the plain listener, which does not offer it.
        if (c.port == 0) s.port = server_->plainPort();
        // The server tells by this client name that it should offer no login.
        if (c.number == kNoLoginOffered) s.clientName = QStringLiteral("noauth.example.org");
        if (c.password) {
            s.user = SmtpServer::kUser;
            s.password = QString::fromLatin1(c.password);
        }
        client_.Connect(s, false);
        ASSERT_TRUE(recorder_.waitForEnd()) << c.name;
        // Where the refusal belongs to the message, Connect has to end well first. The checks
        // below then look at the end of Send, otherwise at the end of Connect.
        if (!c.failsAtConnect) {
            ASSERT_EQ(recorder_.last().kind, Kind::Done) << c.name;
            client_.Send(
                envelope({QStringLiteral("ann@example.net")}, QString::fromLatin1(c.sender)));
            ASSERT_TRUE(recorder_.waitForEnd()) << c.name;
        }
        EXPECT_EQ(recorder_.last().kind, Kind::Error) << c.name;
        EXPECT_EQ(recorder_.last().number, c.number)
            << c.name << " " << recorder_.last().description.toStdString();
        EXPECT_FALSE(recorder_.last().description.isEmpty()) << c.name;
        EXPECT_TRUE(recorder_.accepted().isEmpty()) << c.name;
        // Mail turned down after its data is not counted as a transaction either.
        EXPECT_EQ(server_->transactionCount(), 0) << c.name;
        if (c.number == 20022 || c.number == kNoLoginOffered) {
            // No login where STARTTLS could not secure it or none is offered.
            for (const QString& line : recorder_.lines)
                EXPECT_FALSE(line.startsWith(u"AUTH")) << line.toStdString();
        }
        // A refusal of the message refuses its recipient, with the reply.
        const bool afterData = c.number == 554 || c.number == 451;
        // The refused sender gives 550 but no entry here, since the server never judged a
        // recipient. With 554 or 451 the one recipient is listed with that code.
        ASSERT_EQ(recorder_.refusals.size(), afterData ? 1u : 0u) << c.name;
        if (afterData) {
            EXPECT_EQ(recorder_.refusals[0].code, c.number) << c.name;
            // The failure is told once, as the end of the operation, and not a second time as a
            // refused recipient.
            EXPECT_EQ(recorder_.count(Kind::Error, 20002), 0) << c.name;
        }
        // The same client serves the next case, so it is reset after the failure before Connect is
        // called again.
        client_.Reset();
    }
}

TEST_F(SmtpTransportTest, ManyRecipientsGoInTransactionsOfAHundredOverOneConnection) {
    const QStringList to = Numbered(250);
    QList<int> all;
    for (int i = 0; i < 250; ++i) all << i;
    for (const QString& name : kBothWays) {
        SCOPED_TRACE(name.toStdString());
        fresh();
        ASSERT_TRUE(sendAll(plain(name), envelope(to)));
        const auto t = server_->transactions();
        // 250 recipients at a hundred for each transaction make 100, 100 and 50.
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[0].recipients, to.mid(0, 100));
        EXPECT_EQ(t[1].recipients, to.mid(100, 100));
        EXPECT_EQ(t[2].recipients, to.mid(200));
        for (const auto& each : t) EXPECT_EQ(each.data, kMessage);
        // The same peer port in the first and last transaction shows that the connection was kept
        // between them.
        EXPECT_EQ(t[0].peerPort, t[2].peerPort);
        // The client has connected twice by the second round and still has to report 1, so the
        // count is not a running total over the rounds.
        EXPECT_EQ(client_.smtpConnections(), 1);
        // The positions run on from one transaction to the next: the second one starts at 100, not
        // again at 0.
        EXPECT_EQ(recorder_.accepted(), all);
    }
}

// A 452 ends a transaction's recipients; the rest go first into the next
// one, in order, none twice. A transaction that the limit refuses whole
// ends with those recipients refused, not with a loop.
TEST_F(SmtpTransportTest, TooManyRecipientsMovesTheRestToTheNextTransaction) {
    QStringList to = Numbered(100);
    // A lasting refusal amid the first thirty must stay apart from the limit: this address is
    // refused once and is not tried again with those that were moved on.
    to.insert(10, QStringLiteral("refuse-x@example.net"));
    for (const QString& name : kBothWays) {
        SCOPED_TRACE(name.toStdString());
        fresh();
        ASSERT_TRUE(sendAll(plain(name), envelope(to, QStringLiteral("limit30@example.org"))));
        QStringList received;
        for (const auto& t : server_->transactions()) {
            // With at most 30 in each, the 100 good addresses need four transactions or more.
            EXPECT_LE(t.recipients.size(), 30);
            received += t.recipients;
        }
        QStringList expected = to;
        expected.removeAt(10);
        // Joined in the order received, the transactions must give back the original list without
        // the refused address. This catches a lost, repeated or reordered recipient.
        EXPECT_EQ(received, expected);
        // Recipients put off to a later transaction are not reported as errors; the count covers
        // just the one refused for good.
        EXPECT_EQ(recorder_.count(Kind::Error, 20002), 1);
        const QList<int> accepted = recorder_.accepted();
        EXPECT_EQ(accepted.size(), 100);
        // A set drops duplicates, so the same size of 100 proves that no position was reported
        // twice.
        EXPECT_EQ(QSet<int>(accepted.begin(), accepted.end()).size(), 100);
        EXPECT_EQ(client_.smtpConnections(), 1);

        // A transaction that takes nobody leaves the next one a clean start.
        fresh();
        // With room for nobody, all three recipients end as refusals, yet the send itself still
        // ends with Done.
        ASSERT_TRUE(
            sendAll(plain(name), envelope(Numbered(3), QStringLiteral("limit0@example.org"))));
        EXPECT_EQ(recorder_.count(Kind::Error, 20002), 3);
        EXPECT_TRUE(recorder_.accepted().isEmpty());
        EXPECT_EQ(server_->transactionCount(), 0);
        recorder_.clear();
        // 150 refused addresses fill more than one transaction of a hundred. If the first were
        // left open, the MAIL of the second would be answered with "nested MAIL".
        ASSERT_TRUE(sendAll(plain(name), envelope(Numbered(150, QStringLiteral("refuse")))));
        EXPECT_TRUE(recorder_.accepted().isEmpty());
        EXPECT_EQ(recorder_.count(Kind::Error, 20002), 150);
        EXPECT_FALSE(recorder_.lines.join(u'\n').contains(u"nested MAIL"));
    }
}

TEST_F(SmtpTransportTest, HostsThatCannotBeReachedGiveTheSocketNumbers) {
    // Nothing listens on this port, so the connect is refused at once instead of running into a
    // timeout.
    const quint16 unused = servers::FreePort();
    const struct {
        const char* host;
        int port;
        int number;
    } cases[] = {
        {"no-such-host.invalid", 25, 11001},
        {"127.0.0.1", unused, 10061},
        {"bad host/name", 25, 11001},
    };
    for (const auto& c : cases) {
        recorder_.clear();
        ServerSettings s;
        s.host = QString::fromLatin1(c.host);
        s.port = c.port;
        client_.Connect(s, false);
        ASSERT_TRUE(recorder_.waitForEnd()) << c.host;
        EXPECT_EQ(recorder_.last().kind, Kind::Error) << c.host;
        EXPECT_EQ(recorder_.last().number, c.number) << c.host;
        // The host asked for stays readable after the connect has failed.
        EXPECT_EQ(client_.host(), QString::fromLatin1(c.host));
    }
}

}  // namespace
}  // namespace kestrom::net::test
