// The NNTP client against a real INN server and, for the faults INN will not
// produce on demand, against a scripted server on the in-process stream.
#include "net/nntp_client.h"

#include <gtest/gtest.h>

#include <ostream>

#include "net/net_errors.h"
#include "platform/error_catalogue.h"
#include "tests/servers/nntp_server.h"
#include "tests/servers/scripted_news.h"
#include "tests/servers/server_process.h"
#include "tests/support/event_loop.h"

namespace kestrom::net {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;
using test::servers::InnServer;
using test::servers::ScriptedServer;
using test::servers::ScriptedStream;

// How a request ended: Done(number) or AsyncError(number).
struct End {
    bool async = false;
    // No expected end made by DoneWith or AsyncWith with a real status equals this value, so a
    // request that times out fails its comparison.
    int number = -1;  // -1: nothing came
    QString description;
    // The description is left out of the comparison, so that a case can name its end by kind and
    // number alone. Tests that care about the text look at it separately.
    bool operator==(const End& o) const { return async == o.async && number == o.number; }
};
// GoogleTest finds this by argument lookup and uses it when a comparison fails, which is where the
// description becomes visible.
void PrintTo(const End& e, std::ostream* os) {
    *os << (e.async ? "AsyncError(" : "Done(") << e.number << ") " << e.description.toStdString();
}
End DoneWith(int status) { return {false, status, {}}; }
End AsyncWith(int number) { return {true, number, {}}; }

// A client with every event it raises recorded.
class Client {
public:
    // The short timeout lets the cases with a silent server end by themselves with NoAnswer. The
    // slots hold a pointer to this object, so a Client has to stay where it was made.
    Client() {
        client.setTimeout(2s);
        // Done brings a bare status, so the text is looked up for any status but 0. The number of
        // ItemsReady signals seen so far is kept as well: if it still equals the full count later,
        // no senders were announced after the end.
        QObject::connect(&client, &NewsTransport::Done, [this](int status) {
            ends.push_back({false, status, status ? ErrorText(status) : QString()});
            itemsReadyAtEnd = countsAtItemsReady.size();
        });
        QObject::connect(&client, &NewsTransport::AsyncError, [this](const KestromError& e) {
            ends.push_back({true, e.number(), e.description()});
        });
        // The count is read inside the signal, so the list shows how much was readable at each
        // announcement and not just the final total.
        QObject::connect(&client, &NewsTransport::DataReady,
                         [this] { countsAtDataReady.push_back(client.GroupCount()); });
        QObject::connect(&client, &NewsTransport::ItemsReady,
                         [this] { countsAtItemsReady.push_back(client.ItemCount()); });
    }

    // Makes the request and waits for its end.
    End run(const std::function<void()>& request) {
        // The count is taken before the request starts, so an end raised while the request is
        // still being made is seen too. Older ends in the list do not satisfy the wait.
        const size_t before = ends.size();
        request();
        if (!WaitUntil([&] { return ends.size() > before; })) return {};
        return ends.back();
    }
    End connect(quint16 port, const QString& host = QStringLiteral("127.0.0.1")) {
        ServerSettings server;
        server.host = host;
        server.port = port;
        return connect(server);
    }
    // The settings have to be in place before Connect, and each call replaces those of an earlier
    // connect.
    End connect(const ServerSettings& server) {
        client.setServer(server);
        return run([&] { client.Connect(); });
    }
    // Connects to the scripted server, with the login given.
    End connect(ScriptedServer& scripted, const QString& user = {}, const QString& password = {}) {
        // The scripted streams take the place of the network here, so the host name is never
        // looked up. The port is not set and keeps the default of ServerSettings, which the
        // greeting test checks.
        client.setStreams(scripted.streams());
        ServerSettings server;
        server.host = QStringLiteral("news.example.org");
        server.user = user;
        server.password = password;
        return connect(server);
    }
    QStringList groupLines() const {
        QStringList lines;
        // Group lines and items are numbered from 1, so the loop runs up to and including the
        // count.
        for (int i = 1; i <= client.GroupCount(); ++i) lines << client.Groups(i);
        return lines;
    }
    QStringList items() const {
        QStringList items;
        for (int i = 1; i <= client.ItemCount(); ++i) items << client.Item(i);
        return items;
    }
    // A fetch takes two requests, selecting the group and then reading its senders. When the
    // selection does not end with Done(0) its end is returned and nothing is fetched, so a test on
    // a missing group sees the end of SelectGroup.
    End fetch(const QString& group) {
        client.setGroup(group);
        const End selected = run([&] { client.SelectGroup(); });
        if (!(selected == DoneWith(0))) return selected;
        return run([&] { client.FetchArticleData(); });
    }

    NntpClient client;
    std::vector<End> ends;
    std::vector<int> countsAtDataReady;
    std::vector<int> countsAtItemsReady;
    size_t itemsReadyAtEnd = 0;  // ItemsReady signals before the last Done

private:
    // RaiseIfFailed turns a status into a KestromError, and catching it here is how the text for a
    // plain number is obtained.
    static QString ErrorText(int status) {
        try {
            RaiseIfFailed(status);
        } catch (const KestromError& e) {
            return e.description();
        }
        return {};
    }
};

// ---------------------------------------------------------------------------
// Against INN

// Groups and articles made once for the whole executable.
InnServer& Inn() {
    InnServer& inn = test::servers::SharedInnServer();
    const QString alpha = QStringLiteral("kestrom.client.alpha");
    // The static makes the groups and articles on the first call only, and posting them again
    // would spoil the expected counts. A server that is not running is not asked at all. The
    // second article goes to two groups, so alpha holds three, beta one and empty none.
    static const bool populated =
        inn.isRunning() &&
        inn.populate(
            {alpha, QStringLiteral("kestrom.client.beta"), QStringLiteral("kestrom.client.empty")},
            {{{alpha}, QStringLiteral("Joe Bloggs <joe@example.com>")},
             {{alpha, QStringLiteral("kestrom.client.beta")},
              QStringLiteral("=?UTF-8?Q?J=C3=B6rg?= <jorg@example.org>")},
             {{alpha}, QStringLiteral("mary@example.net (Mary)")}});
    // This is checked on each call, not just the first, so every test that uses the server reports
    // a failed setup.
    EXPECT_TRUE(populated) << inn.error().toStdString();
    return inn;
}

TEST(NntpClientInnTest, ListsGroupsAndReadsEachArticlesSenderThenQuits) {
    InnServer& inn = Inn();
    ASSERT_TRUE(inn.isRunning()) << inn.error().toStdString();
    Client c;
    ASSERT_EQ(c.connect(inn.port()), DoneWith(0));
    ASSERT_EQ(c.run([&] { c.client.RequestGroupList(); }), DoneWith(0));
    ASSERT_FALSE(c.countsAtDataReady.empty());
    // The last announcement has to cover the whole list, or a caller that reads on DataReady would
    // miss the tail.
    EXPECT_EQ(c.countsAtDataReady.back(), c.client.GroupCount());
    QStringList names;
    // A line of the list starts with the group's name, followed by its article numbers and a
    // status, so the first field is enough.
    for (const QString& line : c.groupLines()) names << line.section(u' ', 0, 0);
    for (const char* g : {"kestrom.client.alpha", "kestrom.client.beta", "kestrom.client.empty"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(g))) << g;
    EXPECT_FALSE(names.contains(QStringLiteral("junk")));  // hidden from readers

    ASSERT_EQ(c.fetch(QStringLiteral("kestrom.client.alpha")), DoneWith(0));
    // Senders come in article order and exactly as the header has them: the encoded word is not
    // decoded, and both ways of writing an address stay as they are.
    EXPECT_EQ(c.items(), (QStringList{QStringLiteral("Joe Bloggs <joe@example.com>"),
                                      QStringLiteral("=?UTF-8?Q?J=C3=B6rg?= <jorg@example.org>"),
                                      QStringLiteral("mary@example.net (Mary)")}));
    ASSERT_EQ(c.fetch(QStringLiteral("kestrom.client.empty")), DoneWith(0));
    EXPECT_EQ(c.client.ItemCount(), 0);
    // A missing group is reported through AsyncError, while Done carries the failures that end the
    // connection in the other tests.
    EXPECT_EQ(c.fetch(QStringLiteral("kestrom.client.vanished")),
              AsyncWith(err::NewsGroupUnavailable));
    // The connection stays usable after a missing group.
    ASSERT_EQ(c.fetch(QStringLiteral("kestrom.client.beta")), DoneWith(0));
    // This is the article posted to both groups, read here under beta's own numbering.
    EXPECT_EQ(c.items().size(), 1);
    EXPECT_EQ(c.run([&] { c.client.Quit(); }), DoneWith(0));
}

// STARTTLS on the plain port, TLS from the start with a login on the other;
// the certificate is trusted only through the trusted-certificates file.
TEST(NntpClientInnTest, SecureConnectionsCheckTheCertificateAndLogIn) {
    InnServer& inn = Inn();
    ASSERT_TRUE(inn.isRunning()) << inn.error().toStdString();
    // An empty selected leaves its number at -1, which marks the cases where no group is selected
    // because the connect has already failed. TLS without a login shows that connecting and
    // reading are separate rights: the connect ends well and the refusal comes with SelectGroup.
    const struct {
        const char* name;
        Security security;
        bool tlsPort;
        bool trusted;
        QString user, password;
        End connected;
        End selected;  // selecting a group afterwards
    } cases[] = {
        {"STARTTLS", Security::StartTls, false, true, {}, {}, DoneWith(0), DoneWith(0)},
        {"STARTTLS untrusted",
         Security::StartTls,
         false,
         false,
         {},
         {},
         DoneWith(err::NewsSecureFailed),
         {}},
        {"TLS with login", Security::Tls, true, true, InnServer::kReader,
         InnServer::kReaderPassword, DoneWith(0), DoneWith(0)},
        {"TLS untrusted",
         Security::Tls,
         true,
         false,
         InnServer::kReader,
         InnServer::kReaderPassword,
         DoneWith(err::NewsSecureFailed),
         {}},
        {"TLS wrong password",
         Security::Tls,
         true,
         true,
         InnServer::kReader,
         QStringLiteral("wrong"),
         AsyncWith(err::NewsAccessDenied),
         {}},
        {"TLS without login",
         Security::Tls,
         true,
         true,
         {},
         {},
         DoneWith(0),
         AsyncWith(err::NewsAccessDenied)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Client c;
        ServerSettings server;
        server.host = QStringLiteral("localhost");
        server.port = k.tlsPort ? inn.tlsPort() : inn.port();
        server.security = k.security;
        server.user = k.user;
        server.password = k.password;
        // Without this file the server's certificate has nothing to vouch for it, and the connect
        // ends with NewsSecureFailed.
        if (k.trusted) server.trustedCertificates = inn.certificate();
        const End connected = c.connect(server);
        EXPECT_EQ(connected, k.connected);
        // The text may be shown to a user, so the password must not turn up in it, whatever the
        // outcome of the connect.
        EXPECT_FALSE(connected.description.contains(InnServer::kReaderPassword));
        if (k.selected.number < 0) continue;
        c.client.setGroup(QStringLiteral("kestrom.client.alpha"));
        EXPECT_EQ(c.run([&] { c.client.SelectGroup(); }), k.selected);
    }
}

TEST(NntpClientUnreachableTest, UnreachableServersEndTheConnectWithTheirNumbers) {
    // All of these end through Done. A host made of blanks counts as one that cannot be found, the
    // same as an unknown name.
    const struct {
        const char* name;
        QString host;
        quint16 port;
        int number;
    } cases[] = {
        {"nothing listens", QStringLiteral("127.0.0.1"), test::servers::FreePort(),
         err::ConnectionRefused},
        {"unknown host", QStringLiteral("no-such-host.invalid"), 119, err::HostNotFound},
        {"no host", QStringLiteral("  "), 119, err::HostNotFound},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Client c;
        EXPECT_EQ(c.connect(k.port, k.host), DoneWith(k.number));
    }
}

// ---------------------------------------------------------------------------
// Against a scripted server

using Reply = test::servers::NewsReply;
using Replies = test::servers::NewsReplies;
using test::servers::NewsRequests;
using test::servers::NewsScript;

TEST(NntpClientScriptedTest, GreetingsOtherThanReadyEndTheConnect) {
    // Both 400 and 502 turn the client away, but they end differently: 400 is Done with a number
    // of its own, while 502 is a refusal of access and comes as AsyncError. 201 only says that
    // posting is not allowed, which does not matter to a reader, so it connects like 200.
    const struct {
        const char* name;
        QByteArray greeting;  // empty: none comes
        End end;
    } cases[] = {
        {"none", {}, DoneWith(err::NoAnswer)},
        {"400 busy", "400 too busy, come back later\r\n", DoneWith(err::NewsUnavailable)},
        {"502 no permission", "502 You have no permission to talk\r\n",
         AsyncWith(err::NewsAccessDenied)},
        {"not a reply", "hello there\r\n", DoneWith(err::NewsBadReply)},
        {"201 no posting", "201 ready, no posting\r\n", DoneWith(0)},
        {"no line end", QByteArray(1100 * 1024, 'x'), DoneWith(kReplyTooLong)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The script is called with a null line when the connection opens, which is the moment for
        // the greeting. Later lines are commands and go to the ordinary news script, which the 201
        // case needs to finish its connect.
        ScriptedServer server([&](ScriptedStream& s, const QByteArray& line) {
            if (!line.isNull()) return NewsScript({})(s, line);
            if (k.greeting.isEmpty()) return s.silence();
            // The greeting without a line end is 1,126,400 bytes and arrives in pieces of 65,536,
            // so the client has to give up while it is still collecting the line.
            s.replyInPieces(k.greeting, 64 * 1024);
        });
        Client c;
        EXPECT_EQ(c.connect(server), k.end);
        // No port was set, so this is the default one for a connection without TLS.
        EXPECT_EQ(server.lastTarget().port, 119);
    }
}

// Lines count only once they are whole: a name cut between two pieces is
// never seen half; bare LF ends a line as CR LF does; dot-stuffing is undone.
TEST(NntpClientScriptedTest, GroupListCountsWholeLinesAsTheyArrive) {
    ScriptedServer pieces([&](ScriptedStream& s, const QByteArray& line) {
        if (line != "LIST ACTIVE")
            return NewsScript({{"CAPABILITIES", {"500 What?\r\n"}},
                               {"MODE READER", {"200 reader\r\n"}}})(s, line);
        // The first piece holds one whole group and the start of comp.lang.cpp, and the second one
        // completes that name and brings the rest. This is why DataReady is seen with counts 1 and
        // 4, and not with 2 after the first piece.
        s.reply("215 list follows\r\ncomp.lang.c 0000000010 0000000001 y\ncomp.lang.cp");
        s.reply("p 12 3 y\r\n  alt.odd\t\t  5   1 m \r\n..dot.start 2 1 y\r\n.\r\n");
    });
    Client c;
    ASSERT_EQ(c.connect(pieces), DoneWith(0));
    ASSERT_EQ(c.run([&] { c.client.RequestGroupList(); }), DoneWith(0));
    // Blanks and tabs inside and around a line are kept, since Groups hands on the line and does
    // not take it apart. Of the two dots at the start of the last group one was added for the wire
    // and is dropped.
    EXPECT_EQ(c.groupLines(), (QStringList{QStringLiteral("comp.lang.c 0000000010 0000000001 y"),
                                           QStringLiteral("comp.lang.cpp 12 3 y"),
                                           QStringLiteral("  alt.odd\t\t  5   1 m "),
                                           QStringLiteral(".dot.start 2 1 y")}));
    EXPECT_EQ(c.countsAtDataReady, (std::vector<int>{1, 4}));
    // Discarded lines are gone; the count stays.
    c.client.DiscardGroups(2);
    EXPECT_EQ(c.client.GroupCount(), 4);
    EXPECT_EQ(c.client.Groups(2), QString());
    EXPECT_EQ(c.client.Groups(3), QStringLiteral("  alt.odd\t\t  5   1 m "));
}

// A dropped connection ends with ConnectionReset and a silent one with NoAnswer once the client's
// timeout has passed. After either, the client counts as unconnected, even though the silent
// server never closed. Lines that arrived whole stay readable and a cut one is left out: of the
// overview ending in "B <b" only the first sender is kept.
TEST(NntpClientScriptedTest, ConnectionDroppedOrStalledInTheMiddleOfAReply) {
    // The numbers are the article count, the first and the last article, which makes the client
    // ask for OVER 1-3.
    const QByteArray group = "211 3 1 3 a.b\r\n";
    const struct {
        const char* name;
        QByteArray command;
        QByteArray reply;
        bool drop;         // else the server falls silent
        QStringList kept;  // what stays readable: group lines or senders
    } cases[] = {
        {"drop in LIST ACTIVE",
         "LIST ACTIVE",
         "215 list\r\na.b 3 1 y\r\nc.d 4 1 y\r\ne.f 4",
         true,
         {QStringLiteral("a.b 3 1 y"), QStringLiteral("c.d 4 1 y")}},
        {"stall in LIST ACTIVE",
         "LIST ACTIVE",
         "215 list\r\na.b 3 1 y\r\nc.d",
         false,
         {QStringLiteral("a.b 3 1 y")}},
        {"drop in OVER",
         "OVER 1-3",
         "224 follows\r\n1\tHi\tA <a@b.com>\td\t<1@x>\t\t1\t1\r\n2\tHi\tB <b",
         true,
         {QStringLiteral("A <a@b.com>")}},
        {"stall in OVER",
         "OVER 1-3",
         "224 follows\r\n1\tHi\tA <a@b.com>\td\t\t\t1\t1\r\n2\tHi\tB <b@b.com>\td\r\n",
         false,
         {QStringLiteral("A <a@b.com>"), QStringLiteral("B <b@b.com>")}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedServer server([&](ScriptedStream& s, const QByteArray& line) {
            // Whatever is not the command under test gets an ordinary answer, so the connect and
            // the group selection succeed and the fault falls in the reply meant for it.
            if (line != k.command) return NewsScript({{"GROUP a.b", {group}}})(s, line);
            s.reply(k.reply);
            if (k.drop) return s.drop();
            s.silence();
        });
        Client c;
        ASSERT_EQ(c.connect(server), DoneWith(0));
        const End expected = DoneWith(k.drop ? err::ConnectionReset : err::NoAnswer);
        if (k.command == "LIST ACTIVE") {
            EXPECT_EQ(c.run([&] { c.client.RequestGroupList(); }), expected);
            EXPECT_EQ(c.groupLines(), k.kept);
        } else {
            EXPECT_EQ(c.fetch(QStringLiteral("a.b")), expected);
            EXPECT_EQ(c.items(), k.kept);
        }
        // No connection remains for a next request.
        EXPECT_EQ(c.run([&] { c.client.RequestGroupList(); }), DoneWith(err::NotConnected));
    }
}

// A reply that never ends is bounded: more overview lines than the range
// holds, more bytes than a sane reply, or a line without an end stop the
// fetch with what came kept, and the heap stays small all the while.
TEST(NntpClientScriptedTest, AnOverviewThatNeverEndsStopsTheFetchAndKeepsWhatCame) {
    // The fields follow the order of an overview line: number, subject, sender, date, message id,
    // references, bytes and lines. The width fills the references, so a line can be made heavy
    // without changing its sender.
    auto overview = [](int article, qsizetype width) {
        return QByteArray::number(article) + "\tSubject\tUser " + QByteArray::number(article) +
               " <u" + QByteArray::number(article) + "@example.org>\tdate\t<id>\t" +
               QByteArray(width, 'r') + "\t1\t1\r\n";
    };
    // In the first case the range 1-500 allows 500 lines, and the one after them stops the fetch.
    // In the second a line takes about 102,450 bytes, so ten come to some 1,024,500, and the
    // eleventh would pass the limit of 1,048,576. In the third no line is ever completed, so there
    // is no sender to keep. The first and last cases get a block limit of 64 MiB, so that the
    // bound on bytes is not what stops them.
    const struct {
        const char* name;
        qsizetype width;  // of the References field of each line
        bool lineEnds;
        qint64 blockBytes;
        int number;
        int kept;  // senders readable afterwards
    } cases[] = {
        {"more lines than the range", 0, true, qint64(64) << 20, kTooMuchData, 500},
        {"more bytes than a sane reply", 100 * 1024, true, 1 << 20, kTooMuchData, 10},
        {"a line without an end", 0, false, qint64(64) << 20, kReplyTooLong, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedServer server([&](ScriptedStream& s, const QByteArray& line) {
            if (line != "OVER 1-500") {
                // The group has 900 articles, but with ranges of 500 the first command is OVER
                // 1-500. The fetch stops there, so the second range is not asked for.
                return NewsScript({{"GROUP big.group", {"211 900 1 900 big.group\r\n"}}})(s, line);
            }
            s.reply("224 follows\r\n");
            // The generator goes on being called after this handler has returned, so its counters
            // are shared and not locals captured by reference.
            auto article = std::make_shared<int>(0);
            auto sent = std::make_shared<qint64>(0);
            // Far more than any bound; a client without one would hold it all.
            s.replyEndless([&, article, sent]() -> QByteArray {
                // An empty chunk ends the stream. The cap of 128 MiB keeps the test finite should
                // the client fail to stop by itself.
                if (*sent > (qint64(128) << 20)) return {};
                const QByteArray chunk =
                    k.lineEnds ? overview(++*article, k.width) : QByteArray(64 * 1024, 'x');
                *sent += chunk.size();
                return chunk;
            });
            s.drop();
        });
        Client c;
        c.client.setRangeSize(500);
        NntpClient::Limits limits;
        limits.blockBytes = k.blockBytes;
        c.client.setLimits(limits);
        ASSERT_EQ(c.connect(server), DoneWith(0));
        EXPECT_EQ(c.fetch(QStringLiteral("big.group")), DoneWith(k.number));
        EXPECT_EQ(c.client.ItemCount(), k.kept);
        if (k.kept > 0) {
            // The sender carries its article number, so the last kept item shows that none before
            // it was lost or doubled.
            EXPECT_EQ(c.client.Item(k.kept),
                      QStringLiteral("User %1 <u%1@example.org>").arg(k.kept));
            // Every sender that came was handed on before the end.
            ASSERT_FALSE(c.countsAtItemsReady.empty());
            EXPECT_EQ(c.countsAtItemsReady.back(), k.kept);
            EXPECT_EQ(c.itemsReadyAtEnd, c.countsAtItemsReady.size());
        }
        // The bounds on memory and on bytes read are far below the 128 MiB on offer, so they fail
        // for a client that reads on and merely drops the surplus.
        EXPECT_LT(server.heapGrowth(), qint64(16) << 20);
        EXPECT_LT(server.bytesRead(), qint64(8) << 20);
    }
}

// Senders are handed on as they come; those taken over and discarded are
// gone, the others stay until the next request.
TEST(NntpClientScriptedTest, SendersAreHandedOnAsTheyComeAndDiscardedWhenTakenOver) {
    QByteArray first = "224 follows\r\n", second;
    // Articles 1 to 1500 go into the first piece and the rest into the second, which also carries
    // the closing dot. The split falls between two lines, so the first announcement can be exactly
    // 1500.
    for (int i = 1; i <= 3000; ++i) {
        (i <= 1500 ? first : second) += QByteArray::number(i) + "\tS\ta" + QByteArray::number(i) +
                                        "@example.org\td\t\t\t1\t1\r\n";
    }
    second += ".\r\n";
    ScriptedServer server([&](ScriptedStream& s, const QByteArray& line) {
        if (line != "OVER 1-3000") {
            return NewsScript({{"GROUP g", {"211 3000 1 3000 g\r\n"}}})(s, line);
        }
        s.reply(first);
        s.reply(second);
    });
    Client c;
    QStringList taken;
    // This slot is connected after the recording one in Client, and Qt calls slots in the order of
    // their connection, so the count is recorded before the items are discarded.
    QObject::connect(&c.client, &NewsTransport::ItemsReady, [&] {
        // Discarded items keep their numbers, so reading goes on after the last one taken: 1 to
        // 1500 at the first signal, then from 1501. Starting at 1 again would give empty strings.
        for (int i = static_cast<int>(taken.size()) + 1; i <= c.client.ItemCount(); ++i)
            taken << c.client.Item(i);
        c.client.DiscardItems(c.client.ItemCount());
    });
    ASSERT_EQ(c.connect(server), DoneWith(0));
    ASSERT_EQ(c.fetch(QStringLiteral("g")), DoneWith(0));
    EXPECT_GE(c.countsAtItemsReady.size(), 2u);
    EXPECT_EQ(c.countsAtItemsReady.front(), 1500);
    EXPECT_EQ(c.itemsReadyAtEnd, c.countsAtItemsReady.size());
    ASSERT_EQ(taken.size(), 3000);
    EXPECT_EQ(taken.front(), QStringLiteral("a1@example.org"));
    EXPECT_EQ(taken.back(), QStringLiteral("a3000@example.org"));
    // The count tells how many came, not how many are still held, so it stays at 3000 while the
    // last item is already gone.
    EXPECT_EQ(c.client.ItemCount(), 3000);
    EXPECT_EQ(c.client.Item(3000), QString());
}

// The group list is bounded too, by lines and by bytes, and handed on in
// slices, so a long list gives the event loop its turns.
TEST(NntpClientScriptedTest, TheGroupListIsBoundedAndHandedOnInSlices) {
    // For the byte limit, 4,761 lines of 21 bytes make 99,981, and one more would make 100,002 and
    // pass the 100,000. The limits that a case is not about are set far out of reach.
    const struct {
        const char* name;
        int groupLines;
        qint64 groupBytes;
        bool ends;  // after 20,000 groups
        int number;
        int kept;
    } cases[] = {
        {"a long list", 5'000'000, qint64(256) << 20, true, 0, 20'000},
        {"more groups than the limit", 10'000, qint64(256) << 20, false, kTooMuchData, 10'000},
        // 21 bytes a line on the wire
        {"more bytes than the limit", 5'000'000, 100'000, false, kTooMuchData, 4'761},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedServer server([&](ScriptedStream& s, const QByteArray& line) {
            if (line != "LIST ACTIVE") return NewsScript({})(s, line);
            s.reply("215 list\r\n");
            auto n = std::make_shared<int>(0);
            s.replyEndless([&, n]() -> QByteArray {
                // Once the 20,000 groups are out, one more call sends the closing dot. Raising the
                // counter past 20,000 makes the call after that return an empty chunk, so the dot
                // is sent once.
                if (k.ends && *n == 20'000) {
                    ++*n;
                    return ".\r\n";
                }
                // The cases that should hit a limit have a million groups to draw on and no
                // closing dot, so they can end well only through the limit.
                if (*n >= (k.ends ? 20'000 : 1'000'000)) return {};
                QByteArray lines;
                for (int i = 0; i < 1000; ++i) {
                    // Starting from 100001 keeps the number at six digits for the lines these
                    // cases reach, which gives them the equal length that the byte count relies
                    // on.
                    lines += "group." + QByteArray::number(100000 + ++*n) + " 10 1 y\r\n";
                }
                return lines;
            });
        });
        Client c;
        NntpClient::Limits limits;
        limits.groupLines = k.groupLines;
        limits.groupBytes = k.groupBytes;
        c.client.setLimits(limits);
        ASSERT_EQ(c.connect(server), DoneWith(0));
        EXPECT_EQ(c.run([&] { c.client.RequestGroupList(); }), DoneWith(k.number));
        EXPECT_EQ(c.client.GroupCount(), k.kept);
        EXPECT_EQ(c.client.Groups(1), QStringLiteral("group.100001 10 1 y"));
        if (k.ends) {
            // Ten announcements for 20,000 groups mean that a slice holds 2,000 on average at
            // most.
            EXPECT_GE(c.countsAtDataReady.size(), 10u);
        }
    }
}

// The item of an article is its sender alone, found by OVER where the server
// offers it, by HDR, or by the older XOVER and XHDR; large groups come in
// bounded ranges.
TEST(NntpClientScriptedTest, SendersComeByOverviewOrHeaderInRanges) {
    // The group runs from 11 to 15 and the range size is 3, so the ranges are 11-13 and 14-15.
    // Article 13 is missing from the reply and leaves no gap in the items.
    const QByteArray over1 =
        "224 follows\r\n"
        "11\tHi\tAnn <ann@example.com>\tdate\t<11@x.org>\t\t10\t1\r\n"
        "12\tRe\t=?UTF-8?B?w4VzYQ==?= <asa@example.com>\tdate\t<12@x>\t\t9\t1\r\n"
        ".\r\n";
    // Article 14 has no sender field and still counts as an item, an empty one, so that items
    // match the articles listed. Text without an address is handed on as it is.
    const QByteArray over2 = "224 follows\r\n14\tShort\r\n15\tHi\tno address here\tdate\r\n.\r\n";
    // The status code is left off because HDR answers with 225 and XHDR with 221, and each case
    // puts its own in front.
    const QByteArray hdr = " follows\r\n11 Ann <ann@example.com>\r\n12 \r\n.\r\n";
    const QStringList overItems = {QStringLiteral("Ann <ann@example.com>"),
                                   QStringLiteral("=?UTF-8?B?w4VzYQ==?= <asa@example.com>"),
                                   QString(), QStringLiteral("no address here")};
    const QStringList hdrItems = {QStringLiteral("Ann <ann@example.com>"), QString()};
    // The closing dot is missing on purpose, so that a case can add capabilities before it.
    const QByteArray caps = "101 caps\r\nVERSION 2\r\nREADER\r\n";
    // In the last case XOVER is tried first and turned down, and the same range is then asked for
    // again with XHDR. The second range goes straight to XHDR, so what the server does not know is
    // remembered. A 423 for a range adds no items and does not fail the fetch.
    const struct {
        const char* name;
        Replies replies;
        QByteArrayList commands;  // the fetch commands sent, in order
        QStringList items;
    } cases[] = {
        {"OVER",
         {{"OVER 11-13", {over1}}, {"OVER 14-15", {over2}}},
         {"OVER 11-13", "OVER 14-15"},
         overItems},
        {"HDR when OVER is not offered",
         {{"CAPABILITIES", {caps + "HDR\r\n.\r\n"}},
          {"HDR From 11-13", {"225" + hdr}},
          {"HDR From 14-15", {"423 none\r\n"}}},
         {"HDR From 11-13", "HDR From 14-15"},
         hdrItems},
        {"XOVER on a server without CAPABILITIES",
         {{"CAPABILITIES", {"500 What?\r\n"}}, {"XOVER 11-13", {over1}}, {"XOVER 14-15", {over2}}},
         {"XOVER 11-13", "XOVER 14-15"},
         overItems},
        {"XHDR when XOVER is unknown",
         {{"CAPABILITIES", {caps + ".\r\n"}},
          {"XHDR From 11-13", {"221" + hdr}},
          {"XHDR From 14-15", {"221 follows\r\n.\r\n"}}},
         {"XOVER 11-13", "XHDR From 11-13", "XHDR From 14-15"},
         hdrItems},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Replies replies = k.replies;
        replies.push_back({"GROUP big.group", {"211 5 11 15 big.group\r\n"}});
        ScriptedServer server(NewsScript(replies));
        Client c;
        c.client.setRangeSize(3);
        ASSERT_EQ(c.connect(server), DoneWith(0));
        ASSERT_EQ(c.fetch(QStringLiteral("big.group")), DoneWith(0));
        EXPECT_EQ(c.items(), k.items);
        QByteArrayList fetches = NewsRequests(server);
        // The group selection comes before the fetch commands and is the same in each case, so it
        // is taken off before comparing.
        fetches.removeFirst();  // GROUP
        EXPECT_EQ(fetches, k.commands);
    }
}

// A group without articles asks nothing more; a range without articles is
// an empty fetch; a vanished group is skipped and the next one works.
TEST(NntpClientScriptedTest, EmptyAndVanishedGroups) {
    const Replies replies = {
        {"GROUP empty.group", {"211 0 0 0 empty.group\r\n"}},
        {"GROUP gone.group", {"411 no such group\r\n"}},
        {"GROUP sparse.group", {"211 2 5 6 sparse.group\r\n"}},
        {"OVER 5-6", {"423 no articles in that range\r\n"}},
    };
    ScriptedServer server(NewsScript(replies));
    Client c;
    ASSERT_EQ(c.connect(server), DoneWith(0));
    EXPECT_EQ(c.fetch(QStringLiteral("empty.group")), DoneWith(0));
    EXPECT_EQ(c.client.ItemCount(), 0);
    EXPECT_EQ(c.fetch(QStringLiteral("gone.group")), AsyncWith(err::NewsGroupUnavailable));
    c.client.FetchArticleData();  // the vanished group is not selected
    // The refusal is there as soon as the call returns, so this needs no wait for an end.
    EXPECT_TRUE(c.client.FetchRefused());
    EXPECT_EQ(c.fetch(QStringLiteral("sparse.group")), DoneWith(0));
    EXPECT_EQ(c.client.ItemCount(), 0);
    // A name that would end the command early is never sent.
    EXPECT_EQ(c.fetch(QStringLiteral("bad\r\nQUIT")), AsyncWith(err::NewsGroupUnavailable));
    EXPECT_EQ(c.run([&] { c.client.Quit(); }), DoneWith(0));
    const QByteArrayList received = server.received();
    EXPECT_FALSE(received.contains("OVER 1-0"));
    // The one QUIT is that of the last request. Had the group name with its line break been sent
    // as it stands, the server would have received a second one.
    EXPECT_EQ(received.count("QUIT"), 1);
}

TEST(NntpClientScriptedTest, LoginWhenTheServerAsksForIt) {
    // Two replies for the same command are used in turn, so with asks and then list the first LIST
    // ACTIVE is met with 480 and the repeated one with the groups.
    const std::pair<QByteArray, Reply> asks = {"LIST ACTIVE", {"480 login first\r\n"}};
    const std::pair<QByteArray, Reply> list = {"LIST ACTIVE", {"215 list\r\na.b 1 1 y\r\n.\r\n"}};
    const std::pair<QByteArray, Reply> user = {"AUTHINFO USER ann", {"381 password\r\n"}};
    // A 480 makes the client log in and send the refused command again, once. If the server asks
    // again after accepting the login, the request ends with NewsAccessDenied instead of going
    // round in circles. Without a user there is nothing to answer with, so the first 480 is final.
    // The password with a blank goes out whole, as the rest of its line.
    const struct {
        const char* name;
        QString password;  // the user is ann when a password is given
        Replies replies;
        End end;              // of the group list request
        QByteArrayList sent;  // after the connect
    } cases[] = {
        {"480 without a user", {}, {asks, list}, AsyncWith(err::NewsAccessDenied), {"LIST ACTIVE"}},
        {"480 with a user",
         QStringLiteral("s3cret pass"),
         {asks, list, user, {"AUTHINFO PASS s3cret pass", {"281 welcome\r\n"}}},
         DoneWith(0),
         {"LIST ACTIVE", "AUTHINFO USER ann", "AUTHINFO PASS s3cret pass", "LIST ACTIVE"}},
        {"wrong password",
         QStringLiteral("bad"),
         {asks, list, user, {"AUTHINFO PASS bad", {"481 rejected\r\n"}}},
         AsyncWith(err::NewsAccessDenied),
         {"LIST ACTIVE", "AUTHINFO USER ann", "AUTHINFO PASS bad"}},
        {"asked again after the login",
         QStringLiteral("pw"),
         {asks, asks, user, {"AUTHINFO PASS pw", {"281 welcome\r\n"}}},
         AsyncWith(err::NewsAccessDenied),
         {"LIST ACTIVE", "AUTHINFO USER ann", "AUTHINFO PASS pw", "LIST ACTIVE"}},
        {"502 for the command",
         {},
         {{"LIST ACTIVE", {"502 not for you\r\n"}}},
         AsyncWith(err::NewsAccessDenied),
         {"LIST ACTIVE"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedServer server(NewsScript(k.replies));
        Client c;
        const QString name = k.password.isEmpty() ? QString() : QStringLiteral("ann");
        ASSERT_EQ(c.connect(server, name, k.password), DoneWith(0));
        const End end = c.run([&] { c.client.RequestGroupList(); });
        EXPECT_EQ(end, k.end);
        if (!k.password.isEmpty()) {
            // The server's refusal must not lead to a text that repeats the password.
            EXPECT_FALSE(end.description.contains(k.password));
        }
        EXPECT_TRUE(WaitUntil([&] { return NewsRequests(server).size() >= k.sent.size(); }, 2000));
        // Comparing the whole list also catches a command too many, which the wait for the size
        // would let through.
        EXPECT_EQ(NewsRequests(server), k.sent);
    }
}

// MODE READER goes only to a server that lists it, which is then asked for
// its capabilities again; a login offered at the start is used at once.
TEST(NntpClientScriptedTest, ConnectFollowsTheServersCapabilities) {
    // The script gives the same capabilities each time, so MODE-READER and AUTHINFO USER are still
    // listed when the client asks again. The expected lists show that it does not act on them a
    // second time. The list is read again because switching mode or logging in can change what a
    // server offers.
    const struct {
        const char* name;
        QByteArray capabilities;
        bool user;
        QByteArrayList sent;  // by the connect
    } cases[] = {
        {"reader", "READER\r\n", false, {"CAPABILITIES"}},
        {"transit", "MODE-READER\r\n", false, {"CAPABILITIES", "MODE READER", "CAPABILITIES"}},
        {"login offered",
         "READER\r\nAUTHINFO USER\r\n",
         true,
         {"CAPABILITIES", "AUTHINFO USER ann", "AUTHINFO PASS pw", "CAPABILITIES"}},
        {"login offered, no user", "READER\r\nAUTHINFO USER\r\n", false, {"CAPABILITIES"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedServer server(
            NewsScript({{"CAPABILITIES", {"101 caps\r\nVERSION 2\r\n" + k.capabilities + ".\r\n"}},
                        {"MODE READER", {"200 reader\r\n"}},
                        {"AUTHINFO USER ann", {"381 password\r\n"}},
                        {"AUTHINFO PASS pw", {"281 welcome\r\n"}}}));
        Client c;
        ASSERT_EQ(c.connect(server, k.user ? QStringLiteral("ann") : QString(),
                            k.user ? QStringLiteral("pw") : QString()),
                  DoneWith(0));
        // This is the full record of what the server received, not the requests after the connect,
        // because the connect itself is under test here.
        EXPECT_EQ(server.received(), k.sent);
    }
}

// STARTTLS: what the server sent in the clear after its go-ahead does not
// count, and a refused or failed handshake ends the connect.
TEST(NntpClientScriptedTest, StartTlsTakesNothingFromTheClearAndEndsWhenItFails) {
    const QByteArray caps = "101 caps\r\nVERSION 2\r\nREADER\r\nSTARTTLS\r\n.\r\n";
    // This text follows the 382 in the same piece, still in the clear, and offers a login that the
    // secured server does not. A client that kept it in its buffer would take it for the answer to
    // its next CAPABILITIES and send the user's name.
    const QByteArray injected = "101 caps\r\nVERSION 2\r\nREADER\r\nAUTHINFO USER\r\n.\r\n";
    const struct {
        const char* name;
        QByteArray startTls;  // the reply to STARTTLS
        bool handshakeFails;
        End end;
    } cases[] = {
        {"secured", "382 go ahead\r\n" + injected, false, DoneWith(0)},
        {"refused", "580 cannot\r\n", false, DoneWith(err::NewsSecureFailed)},
        {"certificate rejected", "382 go ahead\r\n", true, DoneWith(err::NewsSecureFailed)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedServer server([&](ScriptedStream& s, const QByteArray& line) {
            if (line == "STARTTLS") return s.reply(k.startTls);
            // Once the stream is secured the capabilities list neither STARTTLS nor a login, so
            // the client has no cause to send either.
            if (line == "CAPABILITIES" && s.secured()) {
                return s.reply("101 caps\r\nVERSION 2\r\nREADER\r\n.\r\n");
            }
            NewsScript({{"CAPABILITIES", {caps}}})(s, line);
        });
        if (k.handshakeFails) {
            // The failure is set up before the connect and strikes at the handshake, after the
            // server has already agreed with 382.
            server.failTls(net::StreamFailure::CertificateRejected,
                           QStringLiteral("The certificate is self-signed, and untrusted"));
        }
        Client c;
        c.client.setStreams(server.streams());
        ServerSettings settings;
        settings.host = QStringLiteral("news.example.org");
        settings.security = Security::StartTls;
        // A user and password are given so that there is something to send if the client wrongly
        // believes in an offered login.
        settings.user = QStringLiteral("ann");
        settings.password = QStringLiteral("pw");
        const End end = c.connect(settings);
        EXPECT_EQ(end, k.end);
        if (k.handshakeFails) {
            // The reason given by the stream has to reach the user's text, because the number
            // alone does not tell what was wrong with the certificate.
            EXPECT_TRUE(c.ends.back().description.contains(u"self-signed"));
        }
        // These two commands are the same in all three cases, so a refused STARTTLS does not make
        // the client carry on in the clear.
        EXPECT_EQ(server.receivedInClear(), (QByteArrayList{"CAPABILITIES", "STARTTLS"}));
        for (const QByteArray& line : server.received()) EXPECT_FALSE(line.startsWith("AUTHINFO"));
    }
}

}  // namespace
}  // namespace kestrom::net
