// The directory client against a real slapd, and a scripted directory for
// what slapd will not do on demand.
#include "net/ldap_client.h"

#include <gtest/gtest.h>
#include <ldap.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <functional>

#include "tests/servers/ldap_peer.h"
#include "tests/servers/slapd_server.h"
#include "tests/support/event_loop.h"

namespace kestrom::net::test {
namespace {

namespace servers = kestrom::test::servers;
using namespace std::chrono_literals;
using servers::LdapPeer;
using servers::SlapdServer;

const QStringList kPeopleMail = {
    QStringLiteral("ann@example.org"), QStringLiteral("bob.b@example.com"),
    QStringLiteral("bob@example.net"), QStringLiteral("bob@example.org"),
    QStringLiteral("dee@example.org"), QStringLiteral("eve@example.org"),
    QStringLiteral("zoë@example.org")};

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// One run of a client: every batch it handed on and how it ended.
class Recorder {
public:
    Recorder() {
        QObject::connect(&client, &LdapClient::valuesArrived, [this](const QStringList& v) {
            values += v;
            ++batches;
            largestBatch = std::max(largestBatch, static_cast<int>(v.size()));
            if (onBatch) onBatch();
        });
        QObject::connect(&client, &LdapClient::finished, [this](const LdapOutcome& o) {
            outcome = o;
            ended = true;
        });
    }

    // Starts the run and waits for its end; false when it did not end in time.
    bool run(const std::function<bool(LdapClient&)>& start, int timeoutMs = 20000) {
        values.clear();
        batches = largestBatch = 0;
        ended = false;
        if (!start(client)) return false;
        return kestrom::test::WaitUntil([this] { return ended; }, timeoutMs);
    }
    bool search(const LdapSearch& request, int timeoutMs = 20000) {
        return run([&](LdapClient& c) { return c.search(request); }, timeoutMs);
    }

    LdapClient client;
    QStringList values;
    int batches = 0, largestBatch = 0;
    std::function<void()> onBatch;
    LdapOutcome outcome;
    bool ended = false;
};

LdapSearch Request(quint16 port, const QString& base = SlapdServer::kPeople) {
    LdapSearch r;
    r.server.host = QStringLiteral("127.0.0.1");
    r.server.port = port;
    r.base = base;
    r.timeout = 5s;
    return r;
}

class LdapClientTest : public ::testing::Test {
protected:
    static constexpr int kCrowd = 3000;

    static void SetUpTestSuite() { server_ = new SlapdServer({.tls = true, .crowd = kCrowd}); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server_->isRunning()) << server_->output().toStdString(); }

    static LdapSearch Secured(Security security, const QString& base = SlapdServer::kPeople) {
        LdapSearch r =
            Request(security == Security::Tls ? server_->tlsPort() : server_->port(), base);
        r.server.security = security;
        r.server.trustedCertificates = server_->certificate();
        return r;
    }
    static LdapSearch Bound(const QString& name, const QString& password,
                            const QString& base = SlapdServer::kPeople) {
        LdapSearch r = Secured(Security::None, base);
        r.server.user = name;
        r.server.password = password;
        return r;
    }

    static SlapdServer* server_;
    Recorder recorder_;
};

SlapdServer* LdapClientTest::server_ = nullptr;

// Every security and both kinds of bind read the same values; what cannot
// be an address (too long, a NUL, no UTF-8) is counted, not handed on, and
// an entry whose values the reader may not see is counted as without.
TEST_F(LdapClientTest, ReadsTheValuesOverEverySecurityAnonymousOrBound) {
    for (Security security : {Security::None, Security::StartTls, Security::Tls}) {
        for (bool bind : {false, true}) {
            LdapSearch request = Secured(security);
            if (bind) {
                request.server.user = SlapdServer::kReader;
                request.server.password = SlapdServer::kReaderPassword;
            }
            SCOPED_TRACE(testing::Message() << static_cast<int>(security) << " bind " << bind);
            ASSERT_TRUE(recorder_.search(request));
            const LdapOutcome& o = recorder_.outcome;
            EXPECT_EQ(o.error, 0) << o.description.toStdString();
            EXPECT_EQ(Sorted(recorder_.values), kPeopleMail);
            EXPECT_EQ(o.counts.values, kPeopleMail.size());
            EXPECT_EQ(o.counts.entries, 5);  // Ann, Bob, Dee, Eve, Fay: Cy has no mail
            EXPECT_EQ(o.counts.oversized, 1);
            EXPECT_EQ(o.counts.notText, 2);
            EXPECT_EQ(o.counts.withoutAttribute, 1);
        }
    }
}

// The scope decides which entries count; a referral below the base is
// counted and never followed (it points back at the people, whose values
// would then come twice).
TEST_F(LdapClientTest, ScopesReachTheirEntriesAndReferralsAreNotFollowed) {
    struct Case {
        QString base;
        LdapScope scope;
        qint64 values;
        qint64 references;
    } cases[] = {
        {SlapdServer::kSuffix, LdapScope::Subtree, kPeopleMail.size() + kCrowd, 1},
        {SlapdServer::kSuffix, LdapScope::OneLevel, 0, 1},
        {SlapdServer::kPeople, LdapScope::OneLevel, kPeopleMail.size(), 0},
        {QStringLiteral("cn=Bob Several,") + SlapdServer::kPeople, LdapScope::Base, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString() + " " + std::to_string(static_cast<int>(c.scope)));
        LdapSearch request = Secured(Security::None, c.base);
        request.scope = c.scope;
        ASSERT_TRUE(recorder_.search(request));
        EXPECT_EQ(recorder_.outcome.error, 0) << recorder_.outcome.description.toStdString();
        EXPECT_EQ(recorder_.values.size(), c.values);
        EXPECT_EQ(recorder_.values.removeDuplicates(), 0);
        EXPECT_EQ(recorder_.outcome.counts.references, c.references);
    }
}

// Thousands of entries come in pages and in batches no larger than the
// client's, every value once.
TEST_F(LdapClientTest, ReadsThousandsOfEntriesInPages) {
    LdapSearch request = Secured(Security::None, SlapdServer::kCrowd);
    request.pageSize = 250;
    ASSERT_TRUE(recorder_.search(request));
    EXPECT_EQ(recorder_.outcome.error, 0) << recorder_.outcome.description.toStdString();
    EXPECT_EQ(recorder_.values.size(), kCrowd);
    EXPECT_EQ(recorder_.values.removeDuplicates(), 0);
    EXPECT_GE(recorder_.outcome.counts.pages, kCrowd / 250);
    EXPECT_LE(recorder_.largestBatch, 1000);
    EXPECT_GE(recorder_.batches, kCrowd / 1000);
}

LdapCondition Where(const char* attribute, LdapOperator op, const QString& value,
                    LdapConnector connector = LdapConnector::And) {
    return {connector, QString::fromLatin1(attribute), op, value};
}

// Conditions narrow the entries as a data source filter narrows its rows;
// typed values match only themselves, whatever filter syntax they hold.
TEST_F(LdapClientTest, ConditionsFindTheEntriesTheySay) {
    using Op = LdapOperator;
    const QString ann = QStringLiteral("ann@example.org"), eve = QStringLiteral("eve@example.org");
    const QStringList bob = {QStringLiteral("bob.b@example.com"), QStringLiteral("bob@example.net"),
                             QStringLiteral("bob@example.org")};
    struct Case {
        const char* name;
        std::vector<LdapCondition> conditions;
        QStringList values;
    } cases[] = {
        {"equals", {Where("cn", Op::Equals, QStringLiteral("ann one"))}, {ann}},
        {"begins with", {Where("mail", Op::BeginsWith, QStringLiteral("bob@"))}, bob},
        {"a star is a star", {Where("description", Op::Equals, QStringLiteral("a*b"))}, {ann}},
        {"a lone star", {Where("description", Op::Equals, QStringLiteral("*"))}, {}},
        {"contains a star", {Where("description", Op::Contains, QStringLiteral("*"))}, {ann, eve}},
        {"every special and NUL", {Where("description", Op::Equals, SlapdServer::kLiteral)}, {eve}},
        {"or",
         {Where("cn", Op::Equals, QStringLiteral("Ann One")),
          Where("cn", Op::Equals, QStringLiteral("Eve Literal"), LdapConnector::Or)},
         {ann, eve}},
        {"and before or",
         {Where("cn", Op::Equals, QStringLiteral("Ann One")),
          Where("description", Op::Equals, QStringLiteral("aXb")),
          Where("cn", Op::Equals, QStringLiteral("Eve Literal"), LdapConnector::Or)},
         {eve}},
        {"not equal",
         {Where("cn", Op::NotEqual, QStringLiteral("Dee Odd")),
          Where("description", Op::EndsWith, QStringLiteral("b"))},
         QStringList{ann} + bob},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LdapSearch request = Secured(Security::None);
        request.conditions = c.conditions;
        ASSERT_TRUE(recorder_.search(request));
        EXPECT_EQ(recorder_.outcome.error, 0) << recorder_.outcome.description.toStdString();
        EXPECT_EQ(Sorted(recorder_.values), Sorted(c.values));
    }
}

TEST_F(LdapClientTest, ListsTheNamingContextsAndTheAttributesOfTheFirstEntries) {
    // Browsing comes before a base is typed, or after a wrong one.
    const LdapSearch browse = Secured(Security::None, QStringLiteral("not a name yet"));
    ASSERT_TRUE(recorder_.run([&](LdapClient& c) { return c.readNamingContexts(browse); }));
    EXPECT_EQ(recorder_.outcome.error, 0) << recorder_.outcome.description.toStdString();
    EXPECT_EQ(recorder_.outcome.names, QStringList{SlapdServer::kSuffix});

    LdapSearch people = Secured(Security::None);
    ASSERT_TRUE(recorder_.run([&](LdapClient& c) { return c.readAttributeNames(people); }));
    EXPECT_EQ(recorder_.outcome.error, 0) << recorder_.outcome.description.toStdString();
    EXPECT_EQ(
        recorder_.outcome.names,
        QStringList({QStringLiteral("cn"), QStringLiteral("description"), QStringLiteral("mail"),
                     QStringLiteral("objectClass"), QStringLiteral("ou"), QStringLiteral("sn")}));

    // A sample of two entries of the crowd, as the conditions pick them.
    LdapSearch crowd = Secured(Security::None, SlapdServer::kCrowd);
    crowd.conditions = {Where("uid", LdapOperator::BeginsWith, QStringLiteral("c1"))};
    ASSERT_TRUE(recorder_.run([&](LdapClient& c) { return c.readAttributeNames(crowd, 2); }));
    EXPECT_EQ(recorder_.outcome.error, 0) << recorder_.outcome.description.toStdString();
    EXPECT_EQ(recorder_.outcome.counts.entries, 2);
    EXPECT_TRUE(recorder_.outcome.names.contains(QStringLiteral("uid")));
}

// What the directory refuses, each with its own number; where a limit ends
// the search, what came before it is kept.
TEST_F(LdapClientTest, RefusalsOfTheDirectoryTellTheirCause) {
    const QString missing = QStringLiteral("ou=nobody,") + SlapdServer::kSuffix;
    const QString referred = QStringLiteral("cn=x,") + SlapdServer::kElsewhere;
    LdapSearch wrongPassword = Bound(SlapdServer::kReader, QStringLiteral("wrong"));
    LdapSearch noPassword = Bound(SlapdServer::kReader, {});
    LdapSearch noBase = Secured(Security::None, missing);
    LdapSearch referral = Secured(Security::None, referred);
    LdapSearch unindexed = Bound(SlapdServer::kStrict, SlapdServer::kStrictPassword);
    unindexed.conditions = {Where("cn", LdapOperator::Contains, QStringLiteral("o"))};
    LdapSearch sized = Secured(Security::None, SlapdServer::kCrowd);
    sized.sizeLimit = 1200;
    sized.pageSize = 500;
    struct Case {
        const char* name;
        LdapSearch request;
        int error;
        qint64 values;
    } cases[] = {
        {"wrong password", wrongPassword, ldap::kWrongBind, 0},
        {"a name without its password", noPassword, ldap::kWrongBind, 0},
        {"no such base", noBase, ldap::kNoSuchBase, 0},
        {"below a referral", referral, ldap::kReferral, 0},
        {"a filter the indexes do not narrow", unindexed, ldap::kFilterRefused, 0},
        {"size limit", sized, ldap::kSizeLimit, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(recorder_.search(c.request));
        EXPECT_EQ(recorder_.outcome.error, c.error) << recorder_.outcome.description.toStdString();
        EXPECT_FALSE(recorder_.outcome.description.isEmpty());
        EXPECT_EQ(recorder_.values.size(), c.values);
        EXPECT_EQ(recorder_.outcome.counts.values, c.values);
    }
}

// Failures before the directory answers anything.
TEST_F(LdapClientTest, ConnectionsThatFailTellWhy) {
    QTcpServer taken;  // a port that is certainly not a directory
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    // Bound but not listening: refused, and no other server can take it.
    const int closedFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(closedFd, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(closedFd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const quint16 closed = ntohs(address.sin_port);
    SlapdServer plain({.tls = false});
    ASSERT_TRUE(plain.isRunning()) << plain.output().toStdString();

    LdapSearch unknown = Request(389);
    unknown.server.host = QStringLiteral("no-such-host.invalid");
    LdapSearch refused = Request(closed);
    LdapSearch untrusted = Secured(Security::Tls);
    untrusted.server.trustedCertificates.clear();
    LdapSearch untrustedStartTls = Secured(Security::StartTls);
    untrustedStartTls.server.trustedCertificates.clear();
    LdapSearch unreadableTrust = Secured(Security::Tls);
    unreadableTrust.server.trustedCertificates = QStringLiteral("/nonexistent/trusted.pem");
    LdapSearch tlsToPlain = Secured(Security::Tls);
    tlsToPlain.server.port = server_->port();
    LdapSearch noStartTls = Request(plain.port());
    noStartTls.server.security = Security::StartTls;
    LdapSearch badHost = Request(389);
    badHost.server.host = QStringLiteral("ldap://127.0.0.1/");
    LdapSearch spaceInName = Request(taken.serverPort());
    spaceInName.attribute = QStringLiteral("e mail");
    LdapSearch badBase = Request(taken.serverPort(), QStringLiteral("not a name"));
    struct Case {
        const char* name;
        LdapSearch request;
        int error;
    } cases[] = {
        {"unknown host", unknown, ldap::kUnknownHost},
        {"refused", refused, ldap::kRefused},
        {"untrusted certificate", untrusted, ldap::kUntrusted},
        {"untrusted after StartTLS", untrustedStartTls, ldap::kUntrusted},
        {"trusted file unreadable", unreadableTrust, ldap::kTlsFailed},
        {"TLS to a plain port", tlsToPlain, ldap::kTlsFailed},
        {"no StartTLS", noStartTls, ldap::kNoStartTls},
        {"not a host name", badHost, ldap::kBadRequest},
        {"a blank in the attribute", spaceInName, ldap::kBadRequest},
        {"a base that is no name", badBase, ldap::kBadRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(recorder_.search(c.request));
        EXPECT_EQ(recorder_.outcome.error, c.error) << recorder_.outcome.description.toStdString();
        EXPECT_FALSE(recorder_.outcome.description.isEmpty());
        EXPECT_TRUE(recorder_.values.isEmpty());
    }
    // Nothing was sent for the requests refused before.
    EXPECT_FALSE(taken.hasPendingConnections());
    ::close(closedFd);
}

// A run is busy until it ends; a cancelled one hands nothing on after the
// cancel and ends with its own number.
TEST_F(LdapClientTest, CancelEndsARunAndStopsItsValues) {
    LdapSearch request = Secured(Security::None, SlapdServer::kCrowd);
    request.pageSize = 100;
    int atCancel = -1;
    recorder_.onBatch = [&] {
        if (atCancel >= 0) return;
        EXPECT_FALSE(recorder_.client.search(request));
        recorder_.client.cancel();
        atCancel = static_cast<int>(recorder_.values.size());
    };
    ASSERT_TRUE(recorder_.search(request));
    EXPECT_EQ(recorder_.outcome.error, ldap::kCancelled);
    EXPECT_EQ(recorder_.values.size(), atCancel);
    EXPECT_LT(atCancel, kCrowd);
    EXPECT_FALSE(recorder_.client.isRunning());

    // A client that goes while its run waits to hand values on takes the
    // run with it.
    auto going = std::make_unique<LdapClient>();
    bool came = false;
    QObject::connect(going.get(), &LdapClient::valuesArrived, [&] { came = true; });
    ASSERT_TRUE(going->search(request));
    ASSERT_TRUE(kestrom::test::WaitUntil([&] { return came; }));
    going.reset();
}

// The server goes away in the middle of a search: killed, or stopped so that
// it holds the connection and says nothing.
TEST(LdapClientServerTest, AServerThatStopsMidSearchEndsItWithWhatCame) {
    for (int signal : {SIGTERM, SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(signal);
        // More than the client reads ahead of its reader (four batches of
        // 1000), so the stop always lands in the middle, however slow the
        // reader is.
        SlapdServer server({.tls = false, .crowd = 12000});
        ASSERT_TRUE(server.isRunning()) << server.output().toStdString();
        Recorder recorder;
        LdapSearch request = Request(server.port(), SlapdServer::kCrowd);
        request.pageSize = 100;
        request.timeout = 300ms;
        // Taken now: once slapd is reaped its PID reads 0, and a signal to
        // PID 0 reaches the whole process group.
        const auto pid = static_cast<pid_t>(server.pid());
        ASSERT_GT(pid, 0);
        recorder.onBatch = [&] {
            if (recorder.batches == 1) ::kill(pid, signal);
        };
        ASSERT_TRUE(recorder.search(request));
        EXPECT_EQ(recorder.outcome.error,
                  signal == SIGSTOP ? ldap::kNoAnswer : ldap::kConnectionLost)
            << recorder.outcome.description.toStdString();
        EXPECT_GT(recorder.values.size(), 0);
        EXPECT_LT(recorder.values.size(), 12000);
        EXPECT_EQ(recorder.outcome.counts.values, recorder.values.size());
        if (signal == SIGSTOP) ::kill(pid, SIGCONT);
    }
}

// What only a scripted directory does: its own result codes, limits it does
// not keep, a message too large, silence beyond the time limit.
TEST(LdapClientPeerTest, FaultsOfTheDirectoryEndTheSearchAndKeepWhatCame) {
    auto entries = [](int id, int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            bytes += LdapPeer::Entry(id, "cn=p" + QByteArray::number(i) + ",dc=x", "mail",
                                     {"p" + QByteArray::number(i) + "@example.org"});
        }
        return bytes;
    };
    struct Case {
        const char* name;
        LdapPeer::Script script;
        int sizeLimit;
        std::chrono::milliseconds timeLimit;
        int error;
        qint64 values;
    } cases[] = {
        {"time limit said",
         [&](const LdapPeer::Request& r) {
             return entries(r.id, 2) + LdapPeer::Result(r.id, LDAP_RES_SEARCH_RESULT,
                                                        LDAP_TIMELIMIT_EXCEEDED, "too slow");
         },
         0, 0ms, ldap::kTimeLimit, 2},
        {"time limit kept by the client",
         [&](const LdapPeer::Request& r) {
             return r.operation == LDAP_REQ_SEARCH ? entries(r.id, 2) : QByteArray();
         },
         0, 200ms, ldap::kTimeLimit, 2},
        {"size limit not kept by the server",
         [&](const LdapPeer::Request& r) {
             return r.operation == LDAP_REQ_SEARCH
                        ? entries(r.id, 8) +
                              LdapPeer::Result(r.id, LDAP_RES_SEARCH_RESULT, LDAP_SUCCESS)
                        : QByteArray();
         },
         5, 0ms, ldap::kSizeLimit, 5},
        {"a message too large",
         [&](const LdapPeer::Request& r) {
             return entries(r.id, 1) + QByteArray("\x30\x84\x7f\x00\x00\x00\x02\x01", 8);
         },
         0, 0ms, ldap::kReplyTooLarge, 1},
        {"another result",
         [&](const LdapPeer::Request& r) {
             return LdapPeer::Result(r.id, LDAP_RES_SEARCH_RESULT, LDAP_INSUFFICIENT_ACCESS,
                                     "not you");
         },
         0, 0ms, ldap::kDirectoryFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LdapPeer peer(c.script);
        ASSERT_NE(peer.port(), 0);
        Recorder recorder;
        LdapSearch request = Request(peer.port(), QStringLiteral("dc=x"));
        request.sizeLimit = c.sizeLimit;
        request.timeLimit = c.timeLimit;
        ASSERT_TRUE(recorder.search(request));
        EXPECT_EQ(recorder.outcome.error, c.error) << recorder.outcome.description.toStdString();
        EXPECT_EQ(recorder.values.size(), c.values);
        if (c.error == ldap::kDirectoryFailed) {
            EXPECT_TRUE(recorder.outcome.description.contains(QStringLiteral("not you")));
        }
    }
}

}  // namespace
}  // namespace kestrom::net::test
