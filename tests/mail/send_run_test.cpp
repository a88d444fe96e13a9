// One send run from the request to its outcome, against the real SMTP
// server and, for faults it will not make, a scripted peer: what reaches the
// server, what the run counts and reports, and how it ends.
#include "mail/send_run.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include "mail/mail_errors.h"
#include "net/mime_text.h"
#include "platform/error_catalogue.h"
#include "tests/mail/run_fixture.h"
#include "tests/servers/scripted_peer.h"

namespace kestrom::mail::test {
namespace {

using servers::PeerConnection;
using servers::ScriptedPeer;

// Everything a run reports, in order.
struct Recorder {
    explicit Recorder(SendRun& run) {
        QObject::connect(&run, &SendRun::stateChanged,
                         [this](MailState s) { states.push_back(s); });
        QObject::connect(&run, &SendRun::accepted, [this](const QList<int>& r) { accepted += r; });
        QObject::connect(&run, &SendRun::refused,
                         [this](const Refusal& r) { refused.push_back(r); });
        QObject::connect(&run, &SendRun::finished,
                         [this](const SendOutcome& o) { outcomes.push_back(o); });
    }
    bool ended() const { return !outcomes.empty(); }

    std::vector<MailState> states;
    QList<int> accepted;
    std::vector<Refusal> refused;
    std::vector<SendOutcome> outcomes;
};

class SendRunTest : public RunFixture {};

ScriptedPeer::Script Silent() {
    return [](PeerConnection& c, int) { c.readLine(3000); };
}

// Refusals for good and for now are counted apart and kept with the
// server's reply; everyone else gets the message, and the steps run in the
// design's order.
TEST_F(SendRunTest, ASendReachesEveryoneTheServerTakesAndCountsTheRest) {
    QStringList to;
    for (int i = 0; i < 8; ++i) to << QStringLiteral("refuse%1@example.net").arg(i);
    to << QStringLiteral("tempfail@example.net");
    for (int i = 0; i < 120; ++i) to << QStringLiteral("member%1@example.net").arg(i);
    SendRequest r = request();
    r.recipients = to;
    auto run = sendRun();
    Recorder rec(*run);
    run->start(r);
    EXPECT_EQ(run->state(), MailState::Connecting);
    ASSERT_TRUE(WaitUntil([&] { return rec.ended(); }));

    EXPECT_EQ(rec.states, (std::vector<MailState>{MailState::Connecting, MailState::Sending,
                                                  MailState::Closing}));
    ASSERT_EQ(rec.outcomes.size(), 1u);
    const SendOutcome& o = rec.outcomes[0];
    EXPECT_EQ(o.end, SendEnd::Sent);
    EXPECT_EQ(o.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(o.counters.recipients, 129);
    EXPECT_EQ(o.counters.sent, 120);
    EXPECT_EQ(o.counters.refusedForGood, 8);
    EXPECT_EQ(o.counters.refusedForNow, 1);
    ASSERT_EQ(o.refusedForGood.size(), static_cast<size_t>(kKeptRefusals));
    EXPECT_EQ(o.refusedForGood[0].address, QStringLiteral("refuse0@example.net"));
    EXPECT_EQ(o.refusedForGood[0].recipient, 0);
    EXPECT_EQ(o.refusedForGood[0].code, 550);
    EXPECT_TRUE(o.refusedForGood[0].reply.contains(QStringLiteral("User unknown")))
        << o.refusedForGood[0].reply.toStdString();
    ASSERT_EQ(o.refusedForNow.size(), 1u);
    EXPECT_EQ(o.refusedForNow[0].code, 451);
    EXPECT_EQ(o.refusedForNow[0].recipient, 8);
    EXPECT_EQ(rec.refused.size(), 9u);  // every one reported as it came

    QList<int> expected;
    for (int i = 9; i < 129; ++i) expected << i;
    std::sort(rec.accepted.begin(), rec.accepted.end());
    EXPECT_EQ(rec.accepted, expected);
    EXPECT_EQ(received(), to.mid(9));
    EXPECT_FALSE(run->isRunning());
}

// A reply that would fill the screen is cut to one short line.
TEST_F(SendRunTest, ARefusalsReplyIsKeptShortAndOnOneLine) {
    ScriptedPeer peer([](PeerConnection& c, int) {
        c.send("220 peer ESMTP\r\n");
        for (;;) {
            const QByteArray line = c.readLine();
            if (line.isNull() || line == "QUIT") return;
            if (line.startsWith("RCPT")) {
                c.send("550-first line\r\n550 " + QByteArray(900, 'x') + "\r\n");
            } else {
                c.send("250 OK\r\n");
            }
        }
    });
    usePort(peer.port());
    SendRequest r = request();
    r.recipients = {QStringLiteral("ann@example.net")};
    auto run = sendRun();
    Recorder rec(*run);
    run->start(r);
    ASSERT_TRUE(WaitUntil([&] { return rec.ended(); }));
    ASSERT_EQ(rec.refused.size(), 1u);
    const QString reply = rec.refused[0].reply;
    EXPECT_LE(reply.size(), 200);
    EXPECT_FALSE(reply.contains(u'\n'));
    EXPECT_FALSE(reply.contains(u'\r'));
    EXPECT_EQ(rec.outcomes[0].counters.sent, 0);
}

// What ends a run early: its number and, when the server took a first
// transaction before, what it took.
TEST_F(SendRunTest, FaultsEndTheRunWithTheirNumberAndKeepWhatWasAccepted) {
    ScriptedPeer closes([](PeerConnection& c, int) {
        c.send("220 peer ESMTP\r\n");
        c.drop();
    });
    ScriptedPeer secondDrops(OneTransactionThen(false));
    QStringList many;
    for (int i = 0; i < 150; ++i) many << QStringLiteral("m%1@example.net").arg(i);
    const struct {
        const char* name;
        std::function<void(SendRequest&)> arrange;
        int error;
        int sent;
    } cases[] = {
        {"unknown host", [](SendRequest& r) { r.server.host = QStringLiteral("no-such.invalid"); },
         err::HostNotFound, 0},
        {"refused sender",
         [](SendRequest& r) { r.message.fromAddr = QStringLiteral("refused@example.org"); }, 550,
         0},
        {"refused after the data",
         [](SendRequest& r) { r.message.fromAddr = QStringLiteral("deferdata@example.org"); }, 451,
         0},
        {"closes after the greeting", [&](SendRequest& r) { r.server.port = closes.port(); },
         err::ConnectionReset, 0},
        {"drops in the second transaction",
         [&](SendRequest& r) { r.server.port = secondDrops.port(); }, err::ConnectionReset, 100},
        {"a missing attachment",
         [&](SendRequest& r) {
             r.message.attachments.push_back(
                 {folder_.filePath(QStringLiteral("Gone.pdf")), QStringLiteral("gone.pdf")});
         },
         err::FileMissing, 0},
    };
    for (const auto& c : cases) {
        server_->clear();
        SendRequest r = request();
        r.recipients = many;
        c.arrange(r);
        auto run = sendRun();
        Recorder rec(*run);
        run->start(r);
        // Even a failure before any connection ends after start has returned.
        EXPECT_FALSE(rec.ended()) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return rec.ended(); })) << c.name;
        ASSERT_EQ(rec.outcomes.size(), 1u) << c.name;
        const SendOutcome& o = rec.outcomes[0];
        EXPECT_EQ(o.end, SendEnd::Failed) << c.name;
        EXPECT_EQ(o.error, c.error) << c.name << ": " << o.description.toStdString();
        EXPECT_EQ(o.counters.sent, c.sent) << c.name;
        EXPECT_EQ(rec.accepted.size(), c.sent) << c.name;
        EXPECT_EQ(server_->transactionCount(), 0) << c.name;
    }
}

// The watchdog gives the connection up on its tick, the 16th for a
// broadcast and the 14th for a test send; the timer stops then, and the
// next run counts afresh.
TEST_F(SendRunTest, TheWatchdogGivesUpOnTheTimeoutTick) {
    ScriptedPeer silent(Silent());
    usePort(silent.port());
    auto run = sendRun();
    Recorder rec(*run);
    for (int ticks : {16, 14, 16}) {
        rec.outcomes.clear();
        SendRequest r = request();
        r.recipients = {QStringLiteral("ann@example.net")};
        r.timeoutTicks = ticks;
        run->start(r);
        EXPECT_EQ(timers_.fire(QStringLiteral("tmrNet"), ticks - 1), ticks - 1);
        EXPECT_FALSE(rec.ended()) << ticks;
        timers_.fire(QStringLiteral("tmrNet"));
        ASSERT_EQ(rec.outcomes.size(), 1u) << ticks;
        EXPECT_EQ(rec.outcomes[0].end, SendEnd::TimedOut);
        EXPECT_FALSE(timers_.anyActive(QStringLiteral("tmrNet")));
        EXPECT_FALSE(run->isRunning());
    }
    // Once connected the watchdog is off: a slow send is the transport's.
    usePlain();
    rec.outcomes.clear();
    SendRequest r = request();
    r.recipients = {QStringLiteral("ann@example.net")};
    run->start(r);
    ASSERT_TRUE(WaitUntil([&] { return run->state() != MailState::Connecting; }));
    EXPECT_FALSE(timers_.anyActive(QStringLiteral("tmrNet")));
    ASSERT_TRUE(WaitUntil([&] { return rec.ended(); }));
    EXPECT_EQ(rec.outcomes[0].end, SendEnd::Sent);
}

// Cancel ends the run before it returns, while connecting or after the
// server took a first transaction; nothing comes after.
TEST_F(SendRunTest, CancelEndsAtOnceWithWhatWasAccepted) {
    ScriptedPeer silent(Silent());
    ScriptedPeer stalls(OneTransactionThen(true));
    QStringList many;
    for (int i = 0; i < 150; ++i) many << QStringLiteral("m%1@example.net").arg(i);
    const struct {
        const char* name;
        quint16 port;
        bool afterFirst;  // cancel once the first transaction is accepted
        int sent;
    } cases[] = {
        {"while connecting", silent.port(), false, 0},
        {"after the first transaction", stalls.port(), true, 100},
    };
    for (const auto& c : cases) {
        SendRequest r = request();
        r.server.port = c.port;
        r.recipients = many;
        auto run = sendRun();
        Recorder rec(*run);
        if (c.afterFirst) {
            QObject::connect(run.get(), &SendRun::accepted, run.get(), [&] { run->cancel(); });
        }
        run->start(r);
        if (!c.afterFirst) run->cancel();
        ASSERT_TRUE(WaitUntil([&] { return rec.ended(); })) << c.name;
        kestrom::test::RunEventsFor(50);
        ASSERT_EQ(rec.outcomes.size(), 1u) << c.name;
        EXPECT_EQ(rec.outcomes[0].end, SendEnd::Cancelled) << c.name;
        EXPECT_EQ(rec.outcomes[0].counters.sent, c.sent) << c.name;
        EXPECT_EQ(rec.accepted.size(), c.sent) << c.name;
        EXPECT_FALSE(run->isRunning()) << c.name;
        EXPECT_FALSE(timers_.anyActive(QStringLiteral("tmrNet"))) << c.name;
    }
}

TEST_F(SendRunTest, NobodyToSendToEndsAfterStartReturnsWithoutAConnection) {
    ScriptedPeer peer(Silent());
    usePort(peer.port());
    auto run = sendRun();
    Recorder rec(*run);
    run->start(request());
    EXPECT_FALSE(rec.ended());
    ASSERT_TRUE(WaitUntil([&] { return rec.ended(); }));
    EXPECT_EQ(rec.outcomes[0].end, SendEnd::Empty);
    EXPECT_EQ(peer.connections(), 0);
}

// A subject of 5,000 characters without a blank, a long sender name and a
// long organisation cannot fold at a space: they go as encoded words in
// pieces, no line is longer than 78 characters, and the server reads them
// back as they were written.
TEST_F(SendRunTest, HeadersThatCannotFoldGoAsEncodedPiecesOfShortLines) {
    const QString subject = QString(QStringLiteral("Offer")).repeated(1000);
    const QString german = QString(QStringLiteral("Straßenfestkomitee")).repeated(20);
    const QString name = QString(300, u'N');
    SendRequest r = request(subject);
    // Longer than the settings would keep.
    r.message.fromName = name;
    r.message.extraHeaders[1] = QStringLiteral("Organization: ") + german;
    r.recipients = {QStringLiteral("ann@example.net")};
    auto run = sendRun();
    Recorder rec(*run);
    run->start(r);
    ASSERT_TRUE(WaitUntil([&] { return rec.ended(); }));
    ASSERT_EQ(rec.outcomes[0].end, SendEnd::Sent) << rec.outcomes[0].description.toStdString();
    const auto t = server_->transactions();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].header(QStringLiteral("Subject")), subject);
    EXPECT_EQ(t[0].header(QStringLiteral("Organization")), german);
    // Python's reader keeps a blank between the encoded words of a name,
    // which RFC 2047 drops, as GMime does.
    EXPECT_TRUE(net::DecodedHeaderText(t[0].data).contains(
        QStringLiteral("\r\nFrom: ") + name + QStringLiteral(" <ann@example.org>\r\n")));
    const QByteArray head = t[0].data.left(t[0].data.indexOf("\r\n\r\n"));
    int lines = 0;
    for (const QByteArray& line : head.split('\n')) {
        ++lines;
        EXPECT_LE(line.size() - (line.endsWith('\r') ? 1 : 0), 78) << line.left(40).constData();
    }
    EXPECT_GT(lines, 100);
}

TEST(GetRcptAddressTest, TakesTheAddressOfRcptLinesOnly) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("RCPT TO:<ann@example.net>"), QStringLiteral("ann@example.net")},
        {QStringLiteral("RCPT TO:< ann@example.net > NOTIFY=NEVER"),
         QStringLiteral("ann@example.net ")},
        {QStringLiteral("RCPT TO:<ann@example.net"), QStringLiteral("ann@example.net")},
        {QStringLiteral("rcpt to:<ann@example.net>"), QString()},
        {QStringLiteral("MAIL FROM:<ann@example.net>"), QString()},
        {QStringLiteral("RCPT TO:<a") + QChar(0) + QStringLiteral("b>"), QStringLiteral("a")},
    };
    for (const auto& [line, address] : cases)
        EXPECT_EQ(GetRcptAddress(line), address) << line.toStdString();
}

}  // namespace
}  // namespace kestrom::mail::test
