// Broadcasts that survive, against the real SMTP server: the relay's
// limits kept over every sliding window, refusals for now tried again and
// refusals for good kept, and every way a broadcast stops followed by a
// resume that reaches exactly those the server did not take.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "config/send_limits.h"
#include "database/mail_lists.h"
#include "database/refused_addresses.h"
#include "mail/mail_errors.h"
#include "mail/send_pace.h"
#include "platform/error_catalogue.h"
#include "tests/mail/resume_fixture.h"
#include "tests/support/mail_lists.h"

namespace kestrom::mail::test {
namespace {

config::SendLimits Limits(int minute, int hour, int transaction) {
    config::SendLimits l;
    l.perMinute = minute;
    l.perHour = hour;
    l.perTransaction = transaction;
    return l;
}

class SurviveTest : public ResumeFixture {
protected:
    qint64 now() const { return EpochMs(fakes_.clock); }
    QStringList sentMarks(const QString& list) { return addresses(list, true); }
};

// What the server took, as the fake clock tells when: no minute and no hour
// holds more than its limit, across two broadcasts, a test send and a
// restart of the program; the expected end is when the last one went.
TEST_F(SurviveTest, TheLimitsHoldOverEverySlidingWindow) {
    const config::SendLimits limits = Limits(7, 12, 5);
    const QStringList first = Numbered("first%1@example.net", 20);
    // After a restart the hour is still full: these wait for it.
    const QStringList second = Numbered("second%1@example.net", 5);
    makeList(QStringLiteral("First"), first);
    makeList(QStringLiteral("Second"), second);
    std::vector<PaceEntry> taken;
    std::vector<SendWait> waits;
    const auto watch = [&](SendRun& send) {
        QObject::connect(&send, &SendRun::accepted, [&](const QList<int>& r) {
            taken.push_back({now(), static_cast<int>(r.size())});
        });
        QObject::connect(&send, &SendRun::waiting, [&](const SendWait& w) { waits.push_back(w); });
    };
    auto run = makeRun();
    watch(run->send());
    BroadcastOutcome o =
        toEnd([&] { run->start(broadcast({QStringLiteral("First")}, limits)); }, 1);
    EXPECT_EQ(o.send.end, SendEnd::Sent);
    ASSERT_FALSE(waits.empty());
    const qint64 expectedEnd = waits.front().expectedEnd.toMSecsSinceEpoch();
    EXPECT_GE(taken.back().at, expectedEnd);
    EXPECT_LE(taken.back().at, expectedEnd + 5000 * static_cast<qint64>(waits.size()));
    EXPECT_EQ(waits.front().reason, SendWait::Reason::Limit);
    EXPECT_EQ(waits.front().secondsLeft, 60);

    // A test send counts, and so do the counts after a restart.
    SendRequest test = request();
    test.recipients = {QStringLiteral("tester@example.net")};
    test.pace = OpenSendPace(*dbs_, fakes_.clock, test.server, limits);
    test.clock = &fakes_.clock;
    auto testSend = sendRun();
    watch(*testSend);
    bool tested = false;
    QObject::connect(testSend.get(), &SendRun::finished, [&] { tested = true; });
    testSend->start(test);
    ASSERT_TRUE(throughWaits([&] { return tested; }, 1));
    ASSERT_EQ(database::CloseDatabases(*dbs_), 0);
    ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
    auto again = makeRun();
    watch(again->send());
    o = toEnd([&] { again->start(broadcast({QStringLiteral("Second")}, limits)); });
    EXPECT_EQ(o.send.end, SendEnd::Sent);

    const auto most = [&](qint64 window) {
        int worst = 0;
        for (const PaceEntry& end : taken) {
            int n = 0;
            for (const PaceEntry& e : taken)
                n += e.at > end.at - window && e.at <= end.at ? e.recipients : 0;
            worst = std::max(worst, n);
        }
        return worst;
    };
    EXPECT_EQ(most(60'000), 7);
    EXPECT_EQ(most(3'600'000), 12);
    QStringList everyone = first + QStringList{QStringLiteral("tester@example.net")} + second;
    QStringList got = received();
    got.sort();
    everyone.sort();
    EXPECT_EQ(got, everyone);
}

// Refused for now: tried again after everyone else, a minute apart at the
// least, three times; one the server takes at the third try is sent, one it
// never takes stays in the journal as refused for now, for a resume that
// tries it again. Refused for good: kept with the reply and the day.
TEST_F(SurviveTest, RefusalsForNowAreTriedAgainAndRefusalsForGoodKept) {
    const QStringList members = {
        QStringLiteral("ann@example.net"), QStringLiteral("defer2-bee@example.net"),
        QStringLiteral("tempfail-cy@example.net"), QStringLiteral("refuse-dee@example.net"),
        QStringLiteral("eve@example.net")};
    makeList(QStringLiteral("Friends"), members);
    auto run = makeRun();
    QHash<QString, std::vector<qint64>> refusedAt;
    std::vector<QStringList> transactions;
    QObject::connect(&run->send(), &SendRun::refused, [&](const Refusal& r) {
        refusedAt[r.address].push_back(now());
        EXPECT_EQ(r.final, r.address != u"defer2-bee@example.net" &&
                               (r.code >= 500 || refusedAt[r.address].size() == 4))
            << r.address.toStdString();
    });
    QObject::connect(&run->send(), &SendRun::accepted, [&](const QList<int>& r) {
        QStringList t;
        for (int i : r) t << members.value(i);
        transactions.push_back(t);
    });
    const BroadcastOutcome o = toEnd([&] { run->start(broadcast({QStringLiteral("Friends")})); });
    ASSERT_EQ(o.send.end, SendEnd::Sent);
    EXPECT_EQ(o.send.counters.sent, 3);
    EXPECT_EQ(o.send.counters.refusedForGood, 1);
    EXPECT_EQ(o.send.counters.refusedForNow, 1);
    ASSERT_EQ(transactions.size(), 2u);
    EXPECT_EQ(transactions[0],
              QStringList({QStringLiteral("ann@example.net"), QStringLiteral("eve@example.net")}));
    EXPECT_EQ(transactions[1], QStringList({QStringLiteral("defer2-bee@example.net")}));
    EXPECT_EQ(refusedAt[QStringLiteral("defer2-bee@example.net")].size(), 2u);
    const std::vector<qint64>& cy = refusedAt[QStringLiteral("tempfail-cy@example.net")];
    ASSERT_EQ(cy.size(), 4u);
    for (size_t i = 1; i < cy.size(); ++i) EXPECT_GE(cy[i] - cy[i - 1], 60'000) << i;
    EXPECT_EQ(refusedAt[QStringLiteral("refuse-dee@example.net")].size(), 1u);
    EXPECT_EQ(
        sentMarks(QStringLiteral("Friends")),
        QStringList({QStringLiteral("ann@example.net"), QStringLiteral("defer2-bee@example.net"),
                     QStringLiteral("eve@example.net")}));

    // Refused for now, it stays in the journal.
    EXPECT_NE(o.journalId, 0);
    EXPECT_EQ(o.journal.accepted, 3);
    EXPECT_EQ(o.journal.refusedForNow, 1);
    EXPECT_EQ(o.journal.refusedForGood, 1);
    const JournalEntry e = onlyUnfinished(*dbs_);
    EXPECT_EQ(e.id, o.journalId);
    EXPECT_EQ(e.counts.refusedForNow, 1);
    const std::vector<database::RefusedAddress> refused = database::ListRefused(*dbs_);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].address, QStringLiteral("refuse-dee@example.net"));
    EXPECT_EQ(refused[0].code, 550);
    EXPECT_TRUE(refused[0].reply.contains(QStringLiteral("User unknown")))
        << refused[0].reply.toStdString();
    EXPECT_EQ(refused[0].date, fakes_.clock.date);
    EXPECT_EQ(refused[0].list, QStringLiteral("Friends"));

    // The resume tries it again, four times more.
    server_->clear();
    refusedAt.clear();
    auto resumed = makeRun();
    QObject::connect(&resumed->send(), &SendRun::refused,
                     [&](const Refusal& r) { refusedAt[r.address].push_back(now()); });
    const BroadcastOutcome r = toEnd([&] { resumed->resume(resumeOf(e.id, false)); });
    EXPECT_EQ(r.send.end, SendEnd::Sent);
    EXPECT_EQ(r.send.counters.recipients, 1);
    EXPECT_EQ(refusedAt[QStringLiteral("tempfail-cy@example.net")].size(), 4u);
    EXPECT_EQ(r.journalId, e.id);
    EXPECT_EQ(server_->transactionCount(), 0);
}

// An address refused for good is left out of the next broadcast, like one
// with a remove request, until the user clears it.
TEST_F(SurviveTest, ARefusedAddressIsLeftOutUntilCleared) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.net"), QStringLiteral("refuse-bo@example.net")});
    const auto once = [&] {
        server_->clear();
        auto run = makeRun();
        return toEnd([&] { run->start(broadcast({QStringLiteral("Friends")})); });
    };
    EXPECT_EQ(once().send.counters.refusedForGood, 1);
    const BroadcastOutcome second = once();
    EXPECT_EQ(second.send.counters.recipients, 1);
    EXPECT_EQ(second.send.counters.refusedForGood, 0);
    EXPECT_EQ(second.journalId, 0);
    EXPECT_EQ(received(), QStringList({QStringLiteral("ann@example.net")}));
    EXPECT_EQ(database::ClearRefused(*dbs_, {QStringLiteral("REFUSE-BO@example.net")}), 0);
    EXPECT_TRUE(database::ListRefused(*dbs_).empty());
    const BroadcastOutcome third = once();
    EXPECT_EQ(third.send.counters.recipients, 2);
    EXPECT_EQ(third.send.counters.refusedForGood, 1);
}

// Stopped by Cancel in the middle of a transaction or between two, by a
// connection dropped after the data, or by a refused login: the journal
// says how many the server took and how many are in doubt, and the resume
// reaches exactly those the server did not take.
TEST_F(SurviveTest, EveryStopResumesToThoseTheServerDidNotTake) {
    const QStringList plain = Numbered("member%1@example.net", 40);
    // Its transaction's connection is dropped once, the first time.
    QStringList drops = Numbered("member%1@example.net", 39);
    drops.insert(
        14, QStringLiteral("dropdata-%1@example.net").arg(QDateTime::currentMSecsSinceEpoch()));
    const struct {
        const char* name;
        std::function<void()> arrange;  // the settings of the stopped run
        std::function<void(BroadcastRun&)> stopper;
        const QStringList& members;
        SendEnd end;
        int accepted;  // by the server before the resume
        int inDoubt;
        bool inDoubtToo;
    } cases[] = {
        {"cancelled in a transaction",
         [&] { setSmtp("FromAddr", QStringLiteral("slow250@example.org")); },
         [](BroadcastRun& run) {
             auto handed = std::make_shared<int>(0);
             QObject::connect(&run.send(), &SendRun::handing, &run, [&run, handed] {
                 if (++*handed == 3) QTimer::singleShot(100, &run, [&run] { run.cancel(); });
             });
         },
         plain, SendEnd::Cancelled, 20, 10, false},
        {"cancelled between transactions", [] {},
         [](BroadcastRun& run) {
             auto accepted = std::make_shared<int>(0);
             QObject::connect(&run.send(), &SendRun::accepted, &run, [&run, accepted] {
                 if (++*accepted == 2) run.cancel();
             });
         },
         plain, SendEnd::Cancelled, 20, 0, true},
        // The server records nothing of the transaction it drops.
        {"dropped after the data", [] {}, [](BroadcastRun&) {}, drops, SendEnd::Failed, 10, 10,
         true},
        {"a refused login", [&] { useRefusedLogin(); }, [](BroadcastRun&) {}, plain,
         SendEnd::Failed, 0, 0, false},
    };
    for (const auto& c : cases) {
        const QStringList& members = c.members;
        resetSettings();
        dbs_->ListDb->execute(QStringLiteral("DROP TABLE IF EXISTS Friends"));
        makeList(QStringLiteral("Friends"), members);
        c.arrange();
        auto run = makeRun();
        c.stopper(*run);
        const BroadcastOutcome o =
            toEnd([&] { run->start(broadcast({QStringLiteral("Friends")}, Limits(0, 0, 10))); });
        EXPECT_EQ(o.send.end, c.end) << c.name << ' ' << o.send.description.toStdString();
        ASSERT_NE(o.journalId, 0) << c.name;
        EXPECT_EQ(o.send.inDoubt.size(), static_cast<size_t>(c.inDoubt)) << c.name;
        // The server's record may still be on its way.
        ASSERT_TRUE(WaitUntil([&] { return received().size() >= c.accepted; })) << c.name;
        const QStringList before = received();
        const JournalEntry e = onlyUnfinished(*dbs_);
        EXPECT_EQ(e.counts.accepted, c.accepted) << c.name;
        EXPECT_EQ(e.counts.inDoubt, c.inDoubt) << c.name;
        EXPECT_EQ(e.counts.waiting, 40 - c.accepted - c.inDoubt) << c.name;
        const QStringList inDoubt = JournalAddresses(*dbs_, e.id, RecipientState::InFlight);

        resetSettings();
        auto resumed = makeRun();
        const BroadcastOutcome r = toEnd([&] { resumed->resume(resumeOf(e.id, c.inDoubtToo)); });
        EXPECT_EQ(r.send.end, SendEnd::Sent) << c.name << ' ' << r.send.description.toStdString();
        EXPECT_EQ(r.journalId, 0) << c.name;
        EXPECT_TRUE(UnfinishedBroadcasts(*dbs_).empty()) << c.name;
        // What the server took before (the settings put back cleared it) and since.
        QHash<QString, int> taken = takenCounts();
        for (const QString& a : before) ++taken[a.toLower()];
        for (const QString& a : members) {
            const int n = taken.value(a.toLower());
            if (inDoubt.contains(a) && !c.inDoubtToo) {
                // Left out by choice: the server has it once if it took it.
                EXPECT_EQ(n, before.contains(a) ? 1 : 0) << c.name << ' ' << a.toStdString();
            } else {
                EXPECT_EQ(n, 1) << c.name << ' ' << a.toStdString();
            }
        }
        QStringList marked = sentMarks(QStringLiteral("Friends"));
        QStringList expected;
        for (const QString& a : members) {
            if (taken.value(a.toLower()) > 0 && !(inDoubt.contains(a) && !c.inDoubtToo)) {
                expected << a;
            }
        }
        EXPECT_EQ(marked, expected) << c.name;
        EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), expected.size())
            << c.name;
        server_->clear();
    }
}

// The database files copied in the middle of a broadcast, as a power cut
// leaves them (open, their write-ahead logs beside them): the copy resumes
// to those the server did not take, the transaction in flight in doubt.
TEST_F(SurviveTest, APowerCutImageResumes) {
    const QStringList members = Numbered("member%1@example.net", 50);
    makeList(QStringLiteral("Friends"), members);
    const QString image = folder_.filePath(QStringLiteral("image"));
    auto run = makeRun();
    int handed = 0;
    // The image is taken when the third transaction is in flight; the run
    // then stops where it would have died, after the server took it.
    QObject::connect(&run->send(), &SendRun::handing, [&] {
        if (++handed != 3) return;
        QDir().mkpath(image + QStringLiteral("/data"));
        for (const QString& path : {dbs_->mainPath(), dbs_->listPath()}) {
            for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
                const QString to =
                    image + QStringLiteral("/data/") + QFileInfo(path).fileName() + suffix;
                if (QFile::exists(path + suffix)) {
                    ASSERT_TRUE(QFile::copy(path + suffix, to));
                }
            }
        }
    });
    QObject::connect(&run->send(), &SendRun::accepted, [&] {
        if (handed == 3) run->cancel();
    });
    const BroadcastOutcome o =
        toEnd([&] { run->start(broadcast({QStringLiteral("Friends")}, Limits(0, 0, 10))); });
    EXPECT_EQ(o.send.end, SendEnd::Cancelled);
    EXPECT_EQ(received().size(), 30);

    for (const bool inDoubtToo : {false, true}) {
        const QString copy =
            folder_.filePath(inDoubtToo ? QStringLiteral("again") : QStringLiteral("not"));
        QDir().mkpath(copy + QStringLiteral("/data"));
        for (const QString& name : QDir(image + QStringLiteral("/data")).entryList(QDir::Files))
            QFile::copy(image + QStringLiteral("/data/") + name,
                        copy + QStringLiteral("/data/") + name);
        database::Databases after(copy);
        ASSERT_EQ(database::OpenDatabases(after), 0);
        const JournalEntry e = onlyUnfinished(after);
        EXPECT_EQ(e.counts.accepted, 20);
        EXPECT_EQ(e.counts.inDoubt, 10);
        EXPECT_EQ(e.counts.waiting, 20);
        EXPECT_EQ(kestrom::test::ListAddresses(*after.ListDb, QStringLiteral("Friends")), members);
        server_->clear();
        auto resumed = makeRun(after, fakes_.clock);
        const BroadcastOutcome r = toEnd([&] { resumed->resume(resumeOf(e.id, inDoubtToo)); });
        EXPECT_EQ(r.send.end, SendEnd::Sent);
        // The ten in doubt were the server's already.
        EXPECT_EQ(received(), members.mid(inDoubtToo ? 20 : 30));
        database::CloseDatabases(after);
    }
}

// A resume sends the same bytes, Message-ID and all, to the recipients the
// journal holds: changes to the list since do not count, a list deleted
// since gets no marks, a remove request made since is honoured.
TEST_F(SurviveTest, AResumeSendsTheSameMessageToTheJournalsRecipients) {
    const QStringList friends = Numbered("friend%1@example.net", 15);
    const QStringList clients = {QStringLiteral("client0@example.net"),
                                 QStringLiteral("FRIEND12@example.net")};
    makeList(QStringLiteral("Friends"), friends);
    makeList(QStringLiteral("Clients"), clients);
    auto run = makeRun();
    QObject::connect(&run->send(), &SendRun::accepted, [&] { run->cancel(); });
    const BroadcastOutcome o = toEnd([&] {
        run->start(
            broadcast({QStringLiteral("Friends"), QStringLiteral("Clients")}, Limits(0, 0, 10)));
    });
    ASSERT_EQ(o.send.end, SendEnd::Cancelled);
    const auto first = server_->transactions();
    ASSERT_EQ(first.size(), 1u);

    // The list changes, a remove request comes, the other list goes; the
    // time and the settings change too.
    dbs_->ListDb->execute(
        QStringLiteral("DELETE FROM Friends WHERE email_address IN "
                       "('friend11@example.net', 'friend13@example.net')"));
    dbs_->ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address) VALUES ('late@example.net')"));
    ASSERT_EQ(database::DeleteTable(*dbs_, QStringLiteral("Clients")), 0);
    addRemoveRequest(QStringLiteral("Friend14@example.net"));
    advance(3600);
    setSmtp("FromAddr", QStringLiteral("other@example.org"));
    server_->clear();
    auto resumed = makeRun();
    const BroadcastOutcome r = toEnd([&] { resumed->resume(resumeOf(o.journalId, false)); });
    ASSERT_EQ(r.send.end, SendEnd::Sent) << r.send.description.toStdString();
    const auto second = server_->transactions();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(
        second[0].recipients,
        QStringList({QStringLiteral("friend10@example.net"), QStringLiteral("friend11@example.net"),
                     QStringLiteral("friend12@example.net"), QStringLiteral("friend13@example.net"),
                     QStringLiteral("client0@example.net")}));
    EXPECT_EQ(second[0].mailFrom, first[0].mailFrom);
    EXPECT_TRUE(second[0].data == first[0].data);
    EXPECT_EQ(second[0].header(QStringLiteral("Message-ID")),
              first[0].header(QStringLiteral("Message-ID")));
    QStringList marked = Numbered("friend%1@example.net", 13);
    marked.removeAll(QStringLiteral("friend11@example.net"));
    EXPECT_EQ(sentMarks(QStringLiteral("Friends")), marked);
    EXPECT_EQ(r.journal.skipped, 1);
    EXPECT_EQ(r.journal.accepted, 15);
}

// A journal that fails its checks sends nothing: the run ends at once with
// the reason.
TEST_F(SurviveTest, ADamagedJournalSendsNothing) {
    makeList(QStringLiteral("Friends"), Numbered("member%1@example.net", 20));
    auto run = makeRun();
    QObject::connect(&run->send(), &SendRun::accepted, [&] { run->cancel(); });
    const BroadcastOutcome o =
        toEnd([&] { run->start(broadcast({QStringLiteral("Friends")}, Limits(0, 0, 10))); });
    ASSERT_NE(o.journalId, 0);
    dbs_->MainDb->execute(
        QStringLiteral("UPDATE BroadcastRecipients SET br_address = "
                       "'intruder@example.net' WHERE br_index = 15"));
    server_->clear();
    auto resumed = makeRun();
    const BroadcastOutcome r = toEnd([&] { resumed->resume(resumeOf(o.journalId, true)); });
    EXPECT_EQ(r.send.end, SendEnd::Failed);
    EXPECT_TRUE(r.journalFailed);
    EXPECT_EQ(r.send.error, kJournalDamaged);
    EXPECT_TRUE(r.send.description.contains(QStringLiteral("nothing of it is sent")));
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
    kestrom::test::RunEventsFor(50);
    EXPECT_EQ(server_->transactionCount(), 0);
}

}  // namespace
}  // namespace kestrom::mail::test
