/*
 * Checks that addresses with a remove request are deleted from the mailing lists, and what is
 * recounted, reported and kept along the way. Most tests go through RemoveProcessing, which works
 * from the event loop and ends with a signal, so the fixture waits for that signal and hands back
 * its error number. The progress test steps a RemoveRun directly, to see the bar after each step.
 * Lists and requests must be in the databases before a run starts, and the fake clock's date shows
 * which lists a run has touched.
 */
#include "mail/remove_processing.h"

#include <gtest/gtest.h>

#include <optional>

#include "mail/mail_errors.h"
#include "tests/mail/mail_fixture.h"
#include "tests/support/event_loop.h"

namespace kestrom::mail::test {
namespace {

class RemoveProcessingTest : public MailFixture {
protected:
    // Runs the processing to its end; its error number.
    int run() {
        // A new object for each run, connected before start so that no signal is missed.
        RemoveProcessing processing(*dbs_, fakes_.ui, fakes_.clock);
        QObject::connect(&processing, &RemoveProcessing::progress,
                         [this](const QString& list, int bar) {
                             progress.push_back({list, bar});
                         });
        // Empty until the finished signal comes, which tells a run still going from one that ended
        // with error 0.
        std::optional<int> result;
        QObject::connect(&processing, &RemoveProcessing::finished,
                         [&](int error, const QString& text) {
                             result = error;
                             description = text;
                         });
        processing.start();
        EXPECT_FALSE(result.has_value());  // it ends by its signal, later
        EXPECT_TRUE(kestrom::test::WaitUntil([&] { return result.has_value(); }));
        // After a timeout the result is still empty; -1 then stands for it, so a test that expects
        // 0 fails too.
        return result.value_or(-1);
    }
    // Not cleared by run(), so a second run in the same test adds to the entries of the first.
    std::vector<std::pair<QString, int>> progress;
    QString description;
};

TEST_F(RemoveProcessingTest, WithoutRequestsNothingIsTouched) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    // Today becomes a date the list would bear if the run had recounted it.
    fakes_.clock.date = QDate(2027, 2, 1);
    EXPECT_EQ(run(), kNoRemoveRequests);
    EXPECT_EQ(description, QStringLiteral("There are no Remove Requests to process."));
    EXPECT_TRUE(fakes_.ui.events.empty());
    EXPECT_NE(property(QStringLiteral("Friends"), "lp_modified").toString(),
              QStringLiteral("2027-02-01"));
}

// Every requested address goes from every list, in any case of its letters;
// every list is recounted and dated today; the requests stay; a second run
// finds nothing new.
TEST_F(RemoveProcessingTest, RequestsAreDeletedFromEveryListAndKept) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ANN@example.net"), QStringLiteral("bob@example.net")});
    makeList(QStringLiteral("Clients"),
             {QStringLiteral("ann@EXAMPLE.net"), QStringLiteral("cy@example.net"),
              QStringLiteral("dee@example.net")});
    makeList(QStringLiteral("Others"), {QStringLiteral("eve@example.net")});
    // The address zed is on no list: a request that matches no row must not count as an error.
    for (const char* a : {"Ann@Example.Net", "dee@example.net", "zed@example.net"})
        addRemoveRequest(QString::fromLatin1(a));
    fakes_.clock.date = QDate(2027, 2, 1);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(addresses(QStringLiteral("Friends")),
              QStringList({QStringLiteral("bob@example.net")}));
    EXPECT_EQ(addresses(QStringLiteral("Clients")),
              QStringList({QStringLiteral("cy@example.net")}));
    EXPECT_EQ(addresses(QStringLiteral("Others")),
              QStringList({QStringLiteral("eve@example.net")}));
    for (const char* list : {"Friends", "Clients", "Others"}) {
        EXPECT_EQ(property(QString::fromLatin1(list), "lp_modified").toString(),
                  QStringLiteral("2027-02-01"))
            << list;
        // One row is left in each: Friends loses 1 of 2, Clients 2 of 3, and Others none of its
        // single row.
        EXPECT_EQ(property(QString::fromLatin1(list), "lp_count").toInt(), 1) << list;
    }
    EXPECT_EQ(dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM Remove")).toInt(), 3);
    for (const auto& [list, bar] : progress) EXPECT_LE(bar, 100) << list.toStdString();

    // Since the requests are kept, an address that comes back to a list later, here in other
    // letter case, is deleted again by the next run.
    dbs_->ListDb->execute(
        QStringLiteral("INSERT INTO Others (email_address) VALUES ('DEE@example.net')"));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(addresses(QStringLiteral("Others")),
              QStringList({QStringLiteral("eve@example.net")}));
    EXPECT_EQ(addresses(QStringLiteral("Friends")),
              QStringList({QStringLiteral("bob@example.net")}));
}

// The lists are empty on purpose: the steps follow the 40 requests, not the rows of a list.
TEST_F(RemoveProcessingTest, TheBarFollowsTheRequestsOfEachList) {
    makeList(QStringLiteral("Alpha"), {});
    makeList(QStringLiteral("Beta"), {});
    for (int i = 0; i < 40; ++i) addRemoveRequest(QStringLiteral("r%1@example.net").arg(i));
    // This local hides the fixture's run(), which would not show the single steps.
    RemoveRun run(*dbs_, fakes_.ui, fakes_.clock);
    std::vector<std::pair<QString, int>> seen;
    while (run.step()) seen.push_back({run.currentList(), run.bar()});
    // Opening a list, one step per request, its end.
    ASSERT_EQ(seen.size(), 2u * (1 + 40 + 1) - 1);
    EXPECT_EQ(seen[0], std::make_pair(QStringLiteral("Alpha"), 0));
    EXPECT_EQ(seen[5].second, 0);  // (0 + 10) / 100 * 40 = 4 is not below the index 4
    EXPECT_EQ(seen[6].second, 10);
    // The request at index 39 is the last one; 100 would need (90 + 10) / 100 * 40 = 40 to be
    // below it.
    EXPECT_EQ(seen[40].second, 90);
    EXPECT_EQ(seen[42], std::make_pair(QStringLiteral("Beta"), 0));
}

// A list that cannot be processed ends the run: its deletions are rolled
// back, it is still recounted, and lists before it keep theirs.
TEST_F(RemoveProcessingTest, AFailurePartWayKeepsWhatWasDoneAndIsReported) {
    makeList(QStringLiteral("Alpha"),
             {QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net")});
    // Made without an email_address column, so deleting from it fails. It comes between Alpha,
    // which is finished by then, and Zulu, which the run does not reach.
    dbs_->ListDb->execute(QStringLiteral("CREATE TABLE Broken (something TEXT)"));
    makeList(QStringLiteral("Zulu"), {QStringLiteral("ann@example.net")});
    addRemoveRequest(QStringLiteral("ann@example.net"));
    fakes_.clock.date = QDate(2027, 2, 1);
    EXPECT_NE(run(), 0);
    // The text passed on names the column that was not found, so the user learns more than a
    // number.
    EXPECT_TRUE(description.contains(QStringLiteral("email_address"))) << description.toStdString();
    EXPECT_EQ(addresses(QStringLiteral("Alpha")), QStringList({QStringLiteral("bob@example.net")}));
    EXPECT_EQ(addresses(QStringLiteral("Zulu")), QStringList({QStringLiteral("ann@example.net")}));
    EXPECT_EQ(property(QStringLiteral("Broken"), "lp_modified").toString(),
              QStringLiteral("2027-02-01"));
    // A depth above 0 would mean that the failed run had left a level open behind it.
    EXPECT_EQ(dbs_->workspace.depth(), 0);
}

}  // namespace
}  // namespace kestrom::mail::test
