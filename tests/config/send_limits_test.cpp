#include "config/send_limits.h"

#include "tests/config/config_fixture.h"

namespace kestrom::config::test {
namespace {

using SendLimitsTest = ConfigFixture;

// Nothing stored: no limits and full transactions, as before limits existed.
// Odd values are read as no limit; the transaction stays within 1 to 100;
// a day's limit may be larger than the other settings' numbers.
TEST_F(SendLimitsTest, StoredValuesAreReadWithinTheirRanges) {
    store.EnsureInstalledSections();
    EXPECT_EQ(GetSendLimits(store), SendLimits{});
    EXPECT_FALSE(GetSendLimits(store).any());
    const struct {
        const char* minute;
        const char* hour;
        const char* day;
        const char* transaction;
        SendLimits read;
    } cases[] = {
        {"30", " 500", "2000 ", "50", {30, 500, 2000, 50}},
        {"0", "0", "250000", "1", {0, 0, 250000, 1}},
        {"-5", "ten", "99999999999", "0", {0, 0, 0, 100}},
        {"", "12.5", "7x", "250", {0, 12, 7, 100}},
    };
    for (const auto& c : cases) {
        plant(QStringLiteral("SMTP/RcptPerMinute"), QString::fromLatin1(c.minute));
        plant(QStringLiteral("SMTP/RcptPerHour"), QString::fromLatin1(c.hour));
        plant(QStringLiteral("SMTP/RcptPerDay"), QString::fromLatin1(c.day));
        plant(QStringLiteral("SMTP/RcptPerTransaction"), QString::fromLatin1(c.transaction));
        EXPECT_EQ(GetSendLimits(store), c.read) << c.minute << ' ' << c.hour << ' ' << c.day;
    }
}

TEST_F(SendLimitsTest, LimitsRoundTripAndOutOfRangeValuesAreStoredAsRead) {
    store.EnsureInstalledSections();
    const SendLimits put{30, 500, 40000, 20};
    ASSERT_EQ(PutSendLimits(store, put), 0);
    EXPECT_EQ(GetSendLimits(store), put);
    EXPECT_TRUE(GetSendLimits(store).any());
    ASSERT_EQ(PutSendLimits(store, {-1, 0, 0, 500}), 0);
    EXPECT_EQ(GetSendLimits(store), (SendLimits{0, 0, 0, 100}));
    EXPECT_EQ(stored(QStringLiteral("SMTP/RcptPerTransaction")).toString(), QStringLiteral("100"));
}

}  // namespace
}  // namespace kestrom::config::test
