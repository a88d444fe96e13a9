// A broadcast run without a window: the lists it reads, what the server
// receives from them, the marks and sent counts it leaves, and the lists it
// holds while it runs.
#include "mail/broadcast_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "tests/mail/run_fixture.h"
#include "tests/servers/scripted_peer.h"
#include "tests/servers/scripted_stream.h"

namespace kestrom::mail::test {
namespace {

using servers::PeerConnection;
using servers::ScriptedPeer;

class BroadcastRunTest : public RunFixture {
protected:
    std::unique_ptr<BroadcastRun> makeRun() {
        auto run = std::make_unique<BroadcastRun>(*dbs_, fakes_.clock, sendRun());
        QObject::connect(run.get(), &BroadcastRun::finished,
                         [this](const BroadcastOutcome& o) { outcomes_.push_back(o); });
        return run;
    }
    BroadcastRequest broadcast(const QStringList& lists) {
        BroadcastRequest r;
        r.lists = lists;
        r.send = request();
        return r;
    }
    // Runs it to its end; the outcome.
    BroadcastOutcome runToEnd(BroadcastRun& run, const QStringList& lists) {
        outcomes_.clear();
        run.start(broadcast(lists));
        EXPECT_TRUE(WaitUntil([&] { return !outcomes_.empty(); }));
        return outcomes_.empty() ? BroadcastOutcome{} : outcomes_.back();
    }

    std::vector<BroadcastOutcome> outcomes_;
};

QStringList Numbered(const char* pattern, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QString::fromLatin1(pattern).arg(i);
    return out;
}

// Three lists that share addresses in any case of their letters: the server
// gets one copy for each address, spelt as the first list spells it; every
// row that holds an accepted address is marked, and each list's Number Sent
// counts its rows the server accepted, not those left out.
TEST_F(BroadcastRunTest, ThreeOverlappingListsGiveOneCopyEach) {
    const QStringList alpha = {QStringLiteral("Ann@Example.net"), QStringLiteral("bob@example.net"),
                               QStringLiteral("refuse-cy@example.net"),
                               QStringLiteral("gone@example.net")};
    const QStringList beta = {QStringLiteral("dee@example.net"), QStringLiteral("ANN@EXAMPLE.NET"),
                              QStringLiteral("BOB@example.net"),
                              QStringLiteral("Refuse-Cy@example.net")};
    const QStringList gamma = {QStringLiteral("ann@example.net"), QStringLiteral("dee@Example.net"),
                               QStringLiteral("eve@example.net")};
    makeList(QStringLiteral("Alpha"), alpha);
    makeList(QStringLiteral("Beta"), beta);
    makeList(QStringLiteral("Gamma"), gamma);
    addRemoveRequest(QStringLiteral("GONE@example.net"));
    auto run = makeRun();
    const BroadcastOutcome o =
        runToEnd(*run, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});

    ASSERT_EQ(o.send.end, SendEnd::Sent);
    EXPECT_FALSE(o.listsFailed);
    EXPECT_EQ(o.send.counters.recipients, 5);
    EXPECT_EQ(o.send.counters.sent, 4);
    EXPECT_EQ(o.send.counters.refusedForGood, 1);
    EXPECT_EQ(received(),
              QStringList({QStringLiteral("Ann@Example.net"), QStringLiteral("bob@example.net"),
                           QStringLiteral("dee@example.net"), QStringLiteral("eve@example.net")}));
    EXPECT_EQ(addresses(QStringLiteral("Alpha"), true),
              QStringList({QStringLiteral("Ann@Example.net"), QStringLiteral("bob@example.net")}));
    EXPECT_EQ(addresses(QStringLiteral("Beta"), true),
              QStringList({QStringLiteral("dee@example.net"), QStringLiteral("ANN@EXAMPLE.NET"),
                           QStringLiteral("BOB@example.net")}));
    EXPECT_EQ(addresses(QStringLiteral("Gamma"), true), gamma);
    const std::pair<const char*, int> sent[] = {{"Alpha", 2}, {"Beta", 3}, {"Gamma", 3}};
    for (const auto& [list, count] : sent) {
        EXPECT_EQ(property(QString::fromLatin1(list), "lp_sent").toInt(), count) << list;
        EXPECT_EQ(property(QString::fromLatin1(list), "lp_modified").toString(),
                  QStringLiteral("2026-12-22"))
            << list;
    }
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
}

// While the broadcast reads and sends, its lists are held; whichever way it
// ends, they are let go.
TEST_F(BroadcastRunTest, ItsListsAreHeldUntilItEnds) {
    makeList(QStringLiteral("Friends"), Numbered("f%1@example.net", 150));
    makeList(QStringLiteral("Others"), {QStringLiteral("o@example.net")});
    ScriptedPeer drops(OneTransactionThen(false));
    ScriptedPeer silent([](PeerConnection& c, int) { c.readLine(3000); });
    const struct {
        const char* name;
        quint16 port;  // 0: the real server
        QStringList lists;
        bool cancel;  // as soon as it connects
        SendEnd end;
        bool connects;
    } cases[] = {
        {"sent",
         0,
         {QStringLiteral("Friends"), QStringLiteral("friends")},
         false,
         SendEnd::Sent,
         true},
        {"dropped", drops.port(), {QStringLiteral("Friends")}, false, SendEnd::Failed, true},
        {"cancelled", silent.port(), {QStringLiteral("Friends")}, true, SendEnd::Cancelled, true},
        {"a list gone",
         0,
         {QStringLiteral("Friends"), QStringLiteral("Gone")},
         false,
         SendEnd::Failed,
         false},
    };
    for (const auto& c : cases) {
        if (c.port != 0) usePort(c.port);
        auto run = makeRun();
        bool heldWhileSending = false;
        QObject::connect(&run->send(), &SendRun::stateChanged, [&](MailState s) {
            if (s == MailState::Connecting)
                heldWhileSending = database::IsListHeld(*dbs_, QStringLiteral("FRIENDS"));
            if (c.cancel) run->cancel();
        });
        outcomes_.clear();
        run->start(broadcast(c.lists));
        EXPECT_TRUE(database::IsListHeld(*dbs_, QStringLiteral("Friends"))) << c.name;
        EXPECT_FALSE(database::IsListHeld(*dbs_, QStringLiteral("Others"))) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return !outcomes_.empty(); })) << c.name;
        EXPECT_EQ(outcomes_.back().send.end, c.end) << c.name;
        EXPECT_EQ(heldWhileSending, c.connects) << c.name;
        EXPECT_FALSE(database::AnyListHeld(*dbs_)) << c.name;
        usePlain();
    }
}

// Stopped or cut off after the server took its first transaction: those
// hundred are marked, and Number Sent says a hundred.
TEST_F(BroadcastRunTest, WhatTheServerTookBeforeAStopIsMarkedAndCounted) {
    const QStringList members = Numbered("m%1@example.net", 150);
    makeList(QStringLiteral("Friends"), members);
    ScriptedPeer stalls(OneTransactionThen(true));
    ScriptedPeer drops(OneTransactionThen(false));
    const struct {
        const char* name;
        quint16 port;
        bool cancel;
        SendEnd end;
    } cases[] = {
        {"cancelled", stalls.port(), true, SendEnd::Cancelled},
        {"dropped", drops.port(), false, SendEnd::Failed},
    };
    for (const auto& c : cases) {
        dbs_->ListDb->execute(QStringLiteral("UPDATE Friends SET email_sent = 0"));
        usePort(c.port);
        auto run = makeRun();
        if (c.cancel) {
            QObject::connect(&run->send(), &SendRun::accepted, run.get(), [&] { run->cancel(); });
        }
        const BroadcastOutcome o = runToEnd(*run, {QStringLiteral("Friends")});
        EXPECT_EQ(o.send.end, c.end) << c.name;
        EXPECT_EQ(o.send.counters.sent, 100) << c.name;
        EXPECT_EQ(addresses(QStringLiteral("Friends"), true), members.mid(0, 100)) << c.name;
        EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 100) << c.name;
    }
}

// Stopped while the lists are read: nothing connects, nothing is marked.
TEST_F(BroadcastRunTest, CancelWhileReadingSendsNothing) {
    makeList(QStringLiteral("Friends"), Numbered("m%1@example.net", 3000));
    ScriptedPeer peer([](PeerConnection& c, int) { c.readLine(1000); });
    usePort(peer.port());
    auto run = makeRun();
    std::vector<int> bars;
    QObject::connect(run.get(), &BroadcastRun::readingList, [&](const QString& list, int bar) {
        EXPECT_EQ(list, QStringLiteral("Friends"));
        bars.push_back(bar);
        run->cancel();
    });
    run->start(broadcast({QStringLiteral("Friends")}));
    ASSERT_TRUE(WaitUntil([&] { return !outcomes_.empty(); }));
    kestrom::test::RunEventsFor(50);
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_EQ(outcomes_[0].send.end, SendEnd::Cancelled);
    EXPECT_EQ(bars.size(), 1u);
    EXPECT_EQ(peer.connections(), 0);
    EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty());
    EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 0);
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
}

// A list that cannot be read, or a Remove table that cannot, stops the
// broadcast before anything goes out.
TEST_F(BroadcastRunTest, ListsThatCannotBeReadSendNothing) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    const struct {
        const char* name;
        std::function<void()> arrange;
        QStringList lists;
    } cases[] = {
        {"a list gone", [] {}, {QStringLiteral("Friends"), QStringLiteral("Gone")}},
        {"no Remove table",
         [&] { dbs_->MainDb->execute(QStringLiteral("DROP TABLE Remove")); },
         {QStringLiteral("Friends")}},
    };
    for (const auto& c : cases) {
        c.arrange();
        auto run = makeRun();
        const BroadcastOutcome o = runToEnd(*run, c.lists);
        EXPECT_TRUE(o.listsFailed) << c.name;
        EXPECT_EQ(o.send.end, SendEnd::Failed) << c.name;
        EXPECT_NE(o.send.error, 0) << c.name;
        EXPECT_EQ(server_->transactionCount(), 0) << c.name;
        EXPECT_FALSE(database::AnyListHeld(*dbs_)) << c.name;
    }
}

// Each transaction's in-flight record reaches the disk before the server
// can take the transaction: its envelope and message go out while the
// disk flush runs, its final "." only after its own flush (a late flush of
// an earlier hand-over does not do). A flush that fails stops the
// broadcast before the server took anything.
TEST_F(BroadcastRunTest, NoTransactionEndsBeforeItsRecordIsOnTheDisk) {
    const struct {
        const char* name;
        bool diskWorks;
        bool firstRefused;  // every recipient of the first transaction
        int sent;
        std::vector<int> flushedAtEnd;  // flushes done at each "."
    } cases[] = {
        {"flushed", true, false, 150, {1, 2}},
        {"first transaction refused", true, true, 50, {2}},
        {"flush failed", false, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList members = Numbered("m%1@example.net", 150);
        if (c.firstRefused) members = Numbered("refuse%1@example.net", 100) + members.mid(100);
        // A list of its own: the earlier cases' marks stay in theirs.
        const QString list = QString::fromLatin1(c.name).replace(u' ', u'_');
        makeList(list, members);
        std::mutex mutex;
        std::condition_variable gate;
        int permitted = 0;  // flushes let through
        std::atomic<int> asked{0}, flushed{0};
        SetJournalSync([&](const QString&) {
            ++asked;
            std::unique_lock lock(mutex);
            // Bounded: a run that ends without waiting for it joins this.
            gate.wait_for(lock, std::chrono::seconds(10), [&] { return flushed < permitted; });
            ++flushed;
            return c.diskWorks;
        });
        const auto permit = [&](int flushes) {
            {
                const std::lock_guard lock(mutex);
                permitted = flushes;
            }
            gate.notify_all();
        };
        struct Restore {
            std::function<void(int)> permit;
            ~Restore() {
                permit(INT_MAX);
                SetJournalSync({});
            }
        } restore{permit};

        bool inData = false;
        int bodyLines = 0, taken = 0;
        std::vector<int> flushedAtEnd;
        servers::ScriptedServer server([&](servers::ScriptedStream& s, const QByteArray& line) {
            if (inData) {
                if (line != ".") {
                    ++bodyLines;
                    return;
                }
                inData = false;
                flushedAtEnd.push_back(flushed.load());
                return s.reply("250 queued\r\n");
            }
            if (line.isNull()) return s.reply("220 peer ESMTP\r\n");
            if (line.startsWith("EHLO")) return s.reply("250-peer\r\n250 PIPELINING\r\n");
            if (line.startsWith("MAIL")) taken = 0;
            if (line.startsWith("RCPT") && line.contains("refuse"))
                return s.reply("550 no such user\r\n");
            if (line.startsWith("RCPT")) ++taken;
            if (line == "DATA") {
                if (taken == 0) return s.reply("554 no valid recipients\r\n");
                inData = true;
                return s.reply("354 go ahead\r\n");
            }
            if (line == "QUIT") {
                s.reply("221 bye\r\n");
                return s.drop();
            }
            s.reply("250 OK\r\n");
        });
        auto client = std::make_unique<net::MailClient>();
        client->setStreams(server.streams());
        BroadcastRun run(*dbs_, fakes_.clock,
                         std::make_unique<SendRun>(std::move(client), timers_.make()));
        std::vector<BroadcastOutcome> outcomes;
        QObject::connect(&run, &BroadcastRun::finished,
                         [&](const BroadcastOutcome& o) { outcomes.push_back(o); });
        run.start(broadcast({list}));

        ASSERT_TRUE(WaitUntil([&] { return bodyLines > 0 && asked > 0; }));
        kestrom::test::RunEventsFor(20);
        EXPECT_TRUE(flushedAtEnd.empty());
        const std::vector<JournalEntry> journal = UnfinishedBroadcasts(*dbs_);
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal[0].counts.inDoubt, c.firstRefused ? 50 : 100);

        if (c.firstRefused) {
            // The first flush ends while the second hand-over waits for its own.
            permit(1);
            ASSERT_TRUE(WaitUntil([&] { return asked == 2; }));
            kestrom::test::RunEventsFor(20);
            EXPECT_TRUE(flushedAtEnd.empty());
        }
        permit(INT_MAX);
        ASSERT_TRUE(WaitUntil([&] { return !outcomes.empty(); }));
        const BroadcastOutcome& o = outcomes.back();
        EXPECT_EQ(o.send.counters.sent, c.sent);
        EXPECT_EQ(flushedAtEnd, c.flushedAtEnd);
        EXPECT_EQ(addresses(list, true).size(), c.sent);
        if (c.diskWorks) {
            EXPECT_EQ(o.send.end, SendEnd::Sent);
            EXPECT_EQ(o.journalId, 0);
        } else {
            EXPECT_TRUE(o.journalFailed);
            EXPECT_EQ(o.send.error, err::DiskError);
            DropBroadcast(*dbs_, o.journalId);
        }
    }
}

}  // namespace
}  // namespace kestrom::mail::test
