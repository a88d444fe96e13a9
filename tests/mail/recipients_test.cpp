#include "mail/recipients.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "platform/kestrom_error.h"
#include "tests/mail/mail_fixture.h"

namespace kestrom::mail::test {
namespace {

class RecipientsTest : public MailFixture {
protected:
    RecipientList build(const QStringList& lists, std::vector<int>* bars = nullptr) {
        ToListBuilder builder(*dbs_, lists);
        while (builder.step()) {
            if (bars) bars->push_back(builder.bar());
        }
        return builder.result();
    }
};

// Lists in the order of the recipients box, rows in the table's order;
// each address once without regard to case, spelt as its first list spells
// it, the later rows remembered; one with a remove request is left out but
// counted in its list's rows.
TEST_F(RecipientsTest, TheListFollowsTheBoxOnceAnAddressAndLeavesOutRemoveRequests) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral(" ann@example.net "), QStringLiteral("bob@example.net"),
              QStringLiteral("cy@example.net"), QStringLiteral("zoë@example.net")});
    makeList(QStringLiteral("Clients"),
             {QStringLiteral("dee@example.net"), QStringLiteral("Ann@Example.net"),
              QStringLiteral("ZOË@example.net")});
    makeList(QStringLiteral("Empty"), {});
    addRemoveRequest(QStringLiteral("BOB@example.NET"));
    const RecipientList r = build({QStringLiteral(" Clients "), QStringLiteral("Friends"),
                                   QStringLiteral("Empty"), QStringLiteral("Clients")});
    // Only ASCII letters fold: ZOË and zoë are two addresses.
    EXPECT_EQ(r.addresses,
              QStringList({QStringLiteral("dee@example.net"), QStringLiteral("Ann@Example.net"),
                           QStringLiteral("ZOË@example.net"), QStringLiteral("cy@example.net"),
                           QStringLiteral("zoë@example.net")}));
    ASSERT_EQ(r.lists.size(), 4u);
    const std::pair<const char*, qint64> entries[] = {
        {"Clients", 3}, {"Friends", 4}, {"Empty", 0}, {"Clients", 3}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.lists[i].name, QString::fromLatin1(entries[i].first));
        EXPECT_EQ(r.lists[i].rowCount, entries[i].second);
    }
    std::vector<int> entryOf;
    for (const ListRow& row : r.rows) entryOf.push_back(row.entry);
    EXPECT_EQ(entryOf, (std::vector<int>{0, 0, 0, 1, 1}));
    // ann of Friends, and the three rows of Clients read again.
    EXPECT_EQ(r.alsoIn.size(), 4u);
    EXPECT_EQ(r.alsoIn.count(1), 2u);
}

TEST_F(RecipientsTest, TheBarMovesTenPointsARowAtMostAndRestartsPerList) {
    QStringList five, fifty;
    for (int i = 0; i < 5; ++i) five << QStringLiteral("f%1@example.net").arg(i);
    for (int i = 0; i < 50; ++i) fifty << QStringLiteral("g%1@example.net").arg(i);
    makeList(QStringLiteral("Five"), five);
    makeList(QStringLiteral("Fifty"), fifty);
    std::vector<int> bars;
    build({QStringLiteral("Five")}, &bars);
    // Opening the list, one value per row, then the end of the list.
    EXPECT_EQ(bars, (std::vector<int>{0, 10, 20, 30, 40, 50}));
    bars.clear();
    build({QStringLiteral("Fifty"), QStringLiteral("Five")}, &bars);
    ASSERT_EQ(bars.size(), 1u + 50 + 1 + 1 + 5);
    EXPECT_EQ(bars[5], 0);  // (0 + 10) / 100 * 50 = 5 is not below 5
    EXPECT_EQ(bars[6], 10);
    EXPECT_EQ(bars[50], 90);  // 100 would need a 51st row
    EXPECT_EQ(bars[52], 0);
}

TEST_F(RecipientsTest, AListThatIsGoneOrAnUnreadableRemoveTableStopsTheBuilding) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    EXPECT_THROW(build({QStringLiteral("Friends"), QStringLiteral("Deleted")}), KestromError);
    dbs_->MainDb->execute(QStringLiteral("DROP TABLE Remove"));
    EXPECT_THROW(build({QStringLiteral("Friends")}), KestromError);
}

TEST_F(RecipientsTest, RemoveRequestsAreFoundByIndexWithoutRegardToCase) {
    addRemoveRequest(QStringLiteral("Ann@Example.org"));
    const std::pair<const char*, bool> cases[] = {{"ann@example.org", true},
                                                  {"  ANN@EXAMPLE.ORG ", true},
                                                  {"ann@example.com", false},
                                                  {"", false},
                                                  {"%", false}};
    for (const auto& [address, requested] : cases) {
        EXPECT_EQ(IsRemoveRequested(*dbs_, QString::fromLatin1(address)), requested) << address;
    }
    QString plan;
    {
        SQLite::Statement explain(
            dbs_->MainDb->connection(),
            "EXPLAIN QUERY PLAN SELECT 1 FROM Remove WHERE Removes = 'x' LIMIT 1");
        while (explain.executeStep()) plan += QString::fromUtf8(explain.getColumn(3).getText());
    }
    EXPECT_TRUE(plan.contains(QStringLiteral("INDEX"))) << plan.toStdString();
    database::CloseDatabases(*dbs_);
    EXPECT_TRUE(IsRemoveRequested(*dbs_, QStringLiteral("ann@example.com")));  // lookup failed
}

// The rows of an accepted address are marked in every list that holds it,
// and each list's Number Sent counts its accepted rows only.
TEST_F(RecipientsTest, MarksAndSentCountsAreWrittenForWhatTheServerTook) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net"),
              QStringLiteral("cy@example.net")});
    makeList(QStringLiteral("Clients"),
             {QStringLiteral("BOB@example.net"), QStringLiteral("Cy@example.net")});
    RecipientList r = build({QStringLiteral("Friends"), QStringLiteral("Clients")});
    ASSERT_EQ(MarkSent(*dbs_, r, {0}), 0);
    ASSERT_EQ(MarkSent(*dbs_, r, {2}), 0);  // bob was refused
    EXPECT_EQ(addresses(QStringLiteral("Friends"), true),
              QStringList({QStringLiteral("ann@example.net"), QStringLiteral("cy@example.net")}));
    EXPECT_EQ(addresses(QStringLiteral("Clients"), true),
              QStringList({QStringLiteral("Cy@example.net")}));

    fakes_.clock.date = QDate(2027, 1, 15);
    r.lists[0].name = QStringLiteral("FRIENDS");  // found without regard to case
    UpdateSentCounts(*dbs_, fakes_.clock, r.lists);
    EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 2);
    EXPECT_EQ(property(QStringLiteral("Friends"), "lp_modified").toString(),
              QStringLiteral("2027-01-15"));
    EXPECT_EQ(property(QStringLiteral("Clients"), "lp_sent").toInt(), 1);

    // Marks that cannot be written are said, and still counted.
    dbs_->ListDb->execute(QStringLiteral("DROP TABLE Clients"));
    EXPECT_NE(MarkSent(*dbs_, r, {1}), 0);
    EXPECT_EQ(r.lists[1].sentCount, 2);
    EXPECT_EQ(addresses(QStringLiteral("Friends"), true).size(), 2);  // rolled back together
}

}  // namespace
}  // namespace kestrom::mail::test
