// The relay's limits over sliding windows: how many may go now, when the
// next may, when the last will, and the counts kept across sends and
// restarts in the main database.
#include "mail/send_pace.h"

#include <gtest/gtest.h>

#include "tests/mail/mail_fixture.h"

namespace kestrom::mail::test {
namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kT0 = 1'800'000'000'000;  // any moment

config::SendLimits Limits(int minute, int hour, int day, int transaction) {
    config::SendLimits l;
    l.perMinute = minute;
    l.perHour = hour;
    l.perDay = day;
    l.perTransaction = transaction;
    return l;
}

TEST(SendPaceTest, EachWindowHoldsNoMoreThanItsLimit) {
    const struct {
        const char* name;
        config::SendLimits limits;
        std::vector<PaceEntry> history;
        qint64 now;
        int allowance;
        qint64 freeAt;
    } cases[] = {
        {"nothing sent", Limits(10, 25, 0, 4), {}, kT0, 4, kT0},
        {"no limits", Limits(0, 0, 0, 100), {{kT0, 5000}}, kT0, 100, kT0},
        {"room for two in the minute",
         Limits(10, 25, 0, 4),
         {{kT0, 8}},
         kT0 + 10 * kSecond,
         2,
         kT0 + 10 * kSecond},
        {"the minute full",
         Limits(10, 25, 0, 4),
         {{kT0, 10}},
         kT0 + 10 * kSecond,
         0,
         kT0 + 60 * kSecond},
        // A minute after, they no longer count.
        {"the minute over",
         Limits(10, 25, 0, 4),
         {{kT0, 10}},
         kT0 + 60 * kSecond,
         4,
         kT0 + 60 * kSecond},
        {"the minute full of two",
         Limits(10, 0, 0, 100),
         {{kT0, 4}, {kT0 + 30 * kSecond, 6}},
         kT0 + 40 * kSecond,
         0,
         kT0 + 60 * kSecond},
        {"the hour full",
         Limits(10, 25, 0, 4),
         {{kT0, 10}, {kT0 + 60 * kSecond, 10}, {kT0 + 120 * kSecond, 5}},
         kT0 + 180 * kSecond,
         0,
         kT0 + 3600 * kSecond},
        {"the day full",
         Limits(0, 0, 20, 100),
         {{kT0, 15}, {kT0 + 7200 * kSecond, 5}},
         kT0 + 7300 * kSecond,
         0,
         kT0 + 86400 * kSecond},
        {"the day holds one more",
         Limits(0, 0, 20, 100),
         {{kT0, 19}},
         kT0 + 60 * kSecond,
         1,
         kT0 + 60 * kSecond},
    };
    for (const auto& c : cases) {
        const SendPace pace(c.limits, c.history);
        EXPECT_EQ(pace.allowance(c.now), c.allowance) << c.name;
        EXPECT_EQ(pace.freeAt(c.now), c.freeAt) << c.name;
        EXPECT_GT(pace.allowance(pace.freeAt(c.now)), 0) << c.name;
    }
}

// The end comes when the last can go, at the pace the limits allow.
TEST(SendPaceTest, TheExpectedEndFollowsTheLimits) {
    const struct {
        const char* name;
        config::SendLimits limits;
        std::vector<PaceEntry> history;
        qint64 remaining;
        qint64 end;
    } cases[] = {
        {"no limits", Limits(0, 0, 0, 100), {}, 100000, kT0},
        {"35 at 10 a minute", Limits(10, 0, 0, 5), {}, 35, kT0 + 180 * kSecond},
        {"after a full minute",
         Limits(10, 0, 0, 5),
         {{kT0 - 30 * kSecond, 10}},
         10,
         kT0 + 30 * kSecond},
        {"2,000 at 500 an hour", Limits(0, 500, 0, 100), {}, 2000, kT0 + 3 * 3600 * kSecond},
        {"the day's limit",
         Limits(30, 0, 100, 100),
         {},
         250,
         kT0 + 2 * 86400 * kSecond + 60 * kSecond},
    };
    for (const auto& c : cases) {
        const SendPace pace(c.limits, c.history);
        EXPECT_EQ(pace.expectedEnd(kT0, c.remaining), c.end) << c.name;
    }
}

class SendPaceStoreTest : public MailFixture {
protected:
    ServerEndpoint server(const QString& host, int port) {
        ServerEndpoint s;
        s.host = host;
        s.port = port;
        return s;
    }
    qint64 now() const { return EpochMs(fakes_.clock); }
};

// What one send hands over counts for the next one to the same server,
// after the program started again too; another server counts apart, and
// counts older than a day go.
TEST_F(SendPaceStoreTest, CountsAreKeptPerServerAcrossRestarts) {
    const config::SendLimits limits = Limits(10, 0, 0, 100);
    const ServerEndpoint relay = server(QStringLiteral("Relay.Example.org"), 587);
    OpenSendPace(*dbs_, fakes_.clock, relay, limits)->record(now(), 7);
    ASSERT_EQ(database::CloseDatabases(*dbs_), 0);
    ASSERT_EQ(database::OpenDatabases(*dbs_), 0);

    const struct {
        const char* name;
        ServerEndpoint server;
        int allowance;
    } cases[] = {
        {"the same server", server(QStringLiteral("relay.example.org"), 587), 3},
        {"another port", server(QStringLiteral("relay.example.org"), 25), 10},
        {"another host", server(QStringLiteral("mx.example.org"), 587), 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenSendPace(*dbs_, fakes_.clock, c.server, limits)->allowance(now()),
                  c.allowance)
            << c.name;
    }
    // A day and a second later nothing counts, and nothing is kept.
    fakes_.clock.date = fakes_.clock.date.addDays(1);
    fakes_.clock.time = fakes_.clock.time.addSecs(1);
    EXPECT_EQ(OpenSendPace(*dbs_, fakes_.clock, relay, limits)->allowance(now()), 10);
    EXPECT_EQ(dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM SendCounts")).toInt(), 0);
}

// A clock put back does not leave the window full until it catches up.
TEST_F(SendPaceStoreTest, CountsFromAClockPutBackCountFromNow) {
    const config::SendLimits limits = Limits(10, 0, 0, 100);
    const ServerEndpoint relay = server(QStringLiteral("relay.example.org"), 25);
    OpenSendPace(*dbs_, fakes_.clock, relay, limits)->record(now(), 10);
    fakes_.clock.time = fakes_.clock.time.addSecs(-3600);
    auto pace = OpenSendPace(*dbs_, fakes_.clock, relay, limits);
    EXPECT_EQ(pace->allowance(now()), 0);
    EXPECT_EQ(pace->freeAt(now()), now() + 60 * kSecond);
}

}  // namespace
}  // namespace kestrom::mail::test
