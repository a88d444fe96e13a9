// Mailboxes of a size a user may meet: a message of 20 MB, and 5,000
// messages, against dovecot.
#include "tests/requests/download_fixture.h"

namespace kestrom::requests::test {
namespace {

using LargeMailboxTest = DownloadTest;

TEST_F(LargeMailboxTest, ALargeMessageIsJudgedByItsHeader) {
    QByteArray body;
    const QByteArray line(76, 'x');
    while (body.size() < 20 * 1024 * 1024) body += line + "\n";
    server_->setMessages(
        {Mail("big@example.com", "remove", body), Mail("small@example.com", "remove")});
    const DownloadOutcome outcome = runRemoves();
    EXPECT_EQ(outcome.end, DownloadEnd::Completed);
    EXPECT_EQ(removeRequests(), QStringList({QStringLiteral("big@example.com"),
                                             QStringLiteral("small@example.com")}));
    EXPECT_TRUE(server_->messages().isEmpty());
}

TEST_F(LargeMailboxTest, FiveThousandMessages) {
    QList<QByteArray> messages;
    for (int i = 0; i < 5000; ++i) {
        messages << Mail("user" + QByteArray::number(i) + "@example.com", "remove");
    }
    server_->setMessages(messages);
    const DownloadOutcome outcome = runRemoves();
    EXPECT_EQ(outcome.end, DownloadEnd::Completed);
    EXPECT_EQ(outcome.counters.messages, 5000);
    EXPECT_EQ(found(), 5000);
    EXPECT_EQ(dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM Remove")).toInt(), 5000);
    EXPECT_TRUE(server_->messages().isEmpty());
}

}  // namespace
}  // namespace kestrom::requests::test
