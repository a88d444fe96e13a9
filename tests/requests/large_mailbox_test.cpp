// Mailboxes of a size a user may meet: a message of 20 MB, and 5,000
// messages, against dovecot.
#include <algorithm>
#include <functional>

#include "tests/requests/download_fixture.h"

namespace kestrom::requests::test {
namespace {

using LargeMailboxTest = DownloadTest;

// Only the header part of each message reaches the judge: with TOP where
// the server offers it, else with the body of RETR read past and dropped.
TEST_F(LargeMailboxTest, ALargeMessageIsJudgedByItsHeaderAndNeverHeldWhole) {
    // Passes each message on to the wrapped judge unchanged and only notes the largest raw size,
    // so the outcome is that of the real RemoveRequestJudge.
    class Measuring final : public MessageJudge {
    public:
        explicit Measuring(MessageJudge& judge) : judge_(judge) {}
        NextCommand Judge(const FetchedMessage& message) override {
            largest = std::max(largest, message.raw.size());
            return judge_.Judge(message);
        }
        qsizetype largest = 0;

    private:
        MessageJudge& judge_;
    };
    QByteArray body;
    const QByteArray line(76, 'x');
    while (body.size() < 20 * 1024 * 1024) body += line + "\n";
    const QList<QByteArray> mailbox = {Mail("big@example.com", "remove", body),
                                       Mail("small@example.com", "remove")};
    // Offers no TOP: it answers CAPA with an error.
    servers::ScriptedPeer withoutTop(ScriptedMailbox{mailbox, {}});
    // The fetch line shows which way the message came: the big one is number 1, so TOP 1 0 asks
    // for its header and no body lines, RETR 1 for all of it.
    const struct {
        const char* what;
        std::function<void()> use;
        QString fetch;
    } cases[] = {
        {"dovecot",
         [&] {
             server_->setMessages(mailbox);
             useDovecot();
         },
         QStringLiteral("TOP 1 0")},
        {"a server without TOP", [&] { usePeer(withoutTop); }, QStringLiteral("RETR 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases store the same two senders in one database; rows left from the first would
        // let the second pass without storing anything.
        dbs_->MainDb->execute(QStringLiteral("DELETE FROM Remove"));
        c.use();
        sent_.clear();
        DownloadSettings settings;
        ASSERT_EQ(GetRemoveDownloadSettings(*store_, fakes_.ui, kGlobalRemove, settings), 0);
        RemoveRequestJudge removes(*dbs_, fakes_.ui, fakes_.clock, kGlobalRemove,
                                   settings.removeOption);
        Measuring judge(removes);
        const DownloadOutcome outcome = run(judge);
        EXPECT_EQ(outcome.end, DownloadEnd::Completed);
        EXPECT_EQ(outcome.counters.deleted, 2);
        EXPECT_EQ(removeRequests(), QStringList({QStringLiteral("big@example.com"),
                                                 QStringLiteral("small@example.com")}));
        // The body alone is over 20 million bytes, so any buffered part of it would soon break
        // this bound, while a short header block stays well below.
        EXPECT_LT(judge.largest, 4096);
        EXPECT_TRUE(sent_.contains(c.fetch));
    }
    // Only the dovecot case emptied this mailbox; the scripted peer has its own copy, so its end
    // is checked by the QUIT it received.
    EXPECT_TRUE(server_->messages().isEmpty());
    EXPECT_EQ(withoutTop.received().count("QUIT"), 1);
}

TEST_F(LargeMailboxTest, FiveThousandMessages) {
    QList<QByteArray> messages;
    for (int i = 0; i < 5000; ++i) {
        // Every sender differs, so a request that is lost or stored twice changes the row count
        // below.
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
