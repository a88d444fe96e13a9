// The refused addresses as the List Manager works on them: listed with
// their reply and day, taken out of every list at once, stored as remove
// requests at once, or cleared.
#include "database/refused_addresses.h"

#include <gtest/gtest.h>

#include "database/mail_lists.h"
#include "tests/database/database_fixture.h"
#include "tests/support/fakes.h"

namespace kestrom::database::test {
namespace {

class RefusedAddressesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        makeList(QStringLiteral("Friends"),
                 {QStringLiteral("ann@example.net"), QStringLiteral("Gone@Example.net"),
                  QStringLiteral("bob@example.net")});
        makeList(QStringLiteral("Clients"),
                 {QStringLiteral("gone@example.net"), QStringLiteral("lost@example.net")});
        makeList(QStringLiteral("Others"), {QStringLiteral("cy@example.net")});
        RecordRefusal(*dbs_, {QStringLiteral("gone@example.net"), 550,
                              QStringLiteral("550 5.1.1 no such user"), QDate(2026, 12, 1),
                              QStringLiteral("Friends")});
        RecordRefusal(*dbs_, {QStringLiteral("lost@example.net"), 553,
                              QStringLiteral("553 mailbox name not allowed"), QDate(2026, 12, 2),
                              QStringLiteral("Clients")});
    }
    void makeList(const QString& name, const QStringList& addresses) {
        DatabaseTest::makeList(name, addresses);
        SetProperties(*dbs_, fakes_.ui, fakes_.clock, name);
    }
    QVariant property(const QString& list, const char* field) {
        return dbs_->MainDb->scalar(QStringLiteral("SELECT ") + QString::fromLatin1(field) +
                                        QStringLiteral(" FROM ListProperties WHERE lp_name = ?1"),
                                    {list});
    }
    QStringList refused() {
        QStringList out;
        for (const RefusedAddress& r : ListRefused(*dbs_)) out << r.address;
        return out;
    }
    QVariant removeRequested(const QString& address) {
        return dbs_->MainDb->scalar(
            QStringLiteral("SELECT DateEntered FROM Remove WHERE Removes = ?1"), {address});
    }

    kestrom::test::FakePorts fakes_;
};

// A second refusal of the same address, however its letters are written,
// is no new one and renews its reply and day.
TEST_F(RefusedAddressesTest, EachAddressOnceWithItsLatestReply) {
    EXPECT_FALSE(RecordRefusal(
        *dbs_, {QStringLiteral("GONE@example.net"), 551, QStringLiteral("551 user has moved"),
                QDate(2026, 12, 20), QStringLiteral("Others")}));
    EXPECT_TRUE(RecordRefusal(
        *dbs_, {QStringLiteral("new@example.net"), 550, QStringLiteral("550 no such user"),
                QDate(2026, 12, 20), QStringLiteral("Others")}));
    const std::vector<RefusedAddress> all = ListRefused(*dbs_);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].address, QStringLiteral("gone@example.net"));
    EXPECT_EQ(all[0].code, 551);
    EXPECT_EQ(all[0].reply, QStringLiteral("551 user has moved"));
    EXPECT_EQ(all[0].date, QDate(2026, 12, 20));
    EXPECT_EQ(all[0].list, QStringLiteral("Friends"));
    EXPECT_EQ(all[1].address, QStringLiteral("lost@example.net"));
}

TEST_F(RefusedAddressesTest, RemovedFromEveryListAtOnce) {
    EXPECT_EQ(RemoveRefusedFromLists(*dbs_, fakes_.ui, fakes_.clock, refused()), 0);
    EXPECT_EQ(addresses(QStringLiteral("Friends")),
              QStringList({QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net")}));
    EXPECT_TRUE(addresses(QStringLiteral("Clients")).isEmpty());
    EXPECT_EQ(property(QStringLiteral("Friends"), "lp_count").toInt(), 2);
    EXPECT_EQ(property(QStringLiteral("Clients"), "lp_count").toInt(), 0);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    // They stay refused, so a list they come back to leaves them out.
    EXPECT_EQ(refused().size(), 2);
}

// While an import or a broadcast reads a list, nothing is removed.
TEST_F(RefusedAddressesTest, NothingIsRemovedWhileAListIsHeld) {
    HoldList(*dbs_, QStringLiteral("Others"), ListUse::Import);
    EXPECT_EQ(RemoveRefusedFromLists(*dbs_, fakes_.ui, fakes_.clock, refused()), kListsBusy);
    database::ReleaseList(*dbs_, QStringLiteral("Others"), ListUse::Import);
    EXPECT_EQ(addresses(QStringLiteral("Clients")).size(), 2);
}

TEST_F(RefusedAddressesTest, StoredAsRemoveRequestsAtOnce) {
    dbs_->MainDb->execute(
        QStringLiteral("INSERT INTO Remove (Removes, DateEntered) VALUES (?1, '1/2/26')"),
        {QStringLiteral("LOST@example.net")});
    EXPECT_EQ(StoreRefusedAsRemoveRequests(*dbs_, fakes_.ui, fakes_.clock, refused()), 0);
    EXPECT_FALSE(removeRequested(QStringLiteral("gone@example.net")).isNull());
    // Stored before: kept as it was, once.
    EXPECT_EQ(removeRequested(QStringLiteral("lost@example.net")).toString(),
              QStringLiteral("1/2/26"));
    EXPECT_EQ(dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM Remove")).toInt(), 2);
    EXPECT_EQ(addresses(QStringLiteral("Clients")).size(), 2);
}

// Three soft bounces within 30 days count as a refusal for good; older
// ones fall out of the window, and a cleared address starts again.
TEST_F(RefusedAddressesTest, SoftBouncesCountAsRefusedAtTheThreshold) {
    const auto bounce = [&](const char* address, QDate day) {
        return RecordSoftBounce(*dbs_,
                                {QString::fromLatin1(address), 452,
                                 QStringLiteral("4.2.2 mailbox full"), day, QString()},
                                3, 30);
    };
    const QDate day(2026, 12, 1);
    EXPECT_FALSE(bounce("ann@example.net", day.addDays(-40)));
    EXPECT_FALSE(bounce("Ann@example.net", day.addDays(-20)));
    EXPECT_FALSE(bounce("ann@example.net", day.addDays(-10)));
    // The same day again: one soft bounce still.
    EXPECT_FALSE(bounce("ANN@example.net", day.addDays(-10)));
    EXPECT_FALSE(bounce("bob@example.net", day));
    EXPECT_FALSE(refused().contains(QStringLiteral("ann@example.net")));
    EXPECT_TRUE(bounce("ann@example.net", day));
    const std::vector<RefusedAddress> all = ListRefused(*dbs_);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].address, QStringLiteral("ann@example.net"));
    EXPECT_EQ(all[0].reply, QStringLiteral("4.2.2 mailbox full"));
    EXPECT_EQ(all[0].date, day);

    EXPECT_EQ(ClearRefused(*dbs_, {QStringLiteral("ann@example.net")}), 0);
    EXPECT_FALSE(bounce("ann@example.net", day));
}

TEST_F(RefusedAddressesTest, ClearedAddressesAreNoLongerRefused) {
    EXPECT_EQ(ClearRefused(*dbs_, {QStringLiteral(" Lost@Example.net ")}), 0);
    EXPECT_EQ(refused(), QStringList({QStringLiteral("gone@example.net")}));
}

}  // namespace
}  // namespace kestrom::database::test
