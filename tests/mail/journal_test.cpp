// The broadcast journal read back as it was written: the message byte for
// byte, the recipients with their lists and states; what it says of
// unfinished broadcasts; and journals that were changed behind its back.
#include "mail/journal.h"

#include <gtest/gtest.h>

#include <QFile>

#include "mail/mail_errors.h"
#include "mail/recipients.h"
#include "mail/wire_message.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "tests/mail/mail_fixture.h"

namespace kestrom::mail::test {
namespace {

class JournalTest : public MailFixture {
protected:
    void SetUp() override {
        MailFixture::SetUp();
        makeList(QStringLiteral("Friends"),
                 {QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net"),
                  QStringLiteral("cy@example.net")});
        makeList(QStringLiteral("Clients"),
                 {QStringLiteral("dee@example.net"), QStringLiteral("BOB@example.net")});
        ToListBuilder builder(*dbs_, {QStringLiteral("Friends"), QStringLiteral("Clients")});
        while (builder.step()) {
        }
        recipients_ = builder.result();
        // Bytes of every value, a line of dots and no line end at the end.
        for (int i = 0; i < 3 << 20; ++i) message_ += static_cast<char>(i * 13 % 256);
        message_ += "\r\n..\r\nend";
    }

    qint64 create() {
        const QString path = folder_.filePath(QStringLiteral("message.eml"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(message_);
        f.close();
        NewBroadcast b;
        b.started = QDateTime(QDate(2026, 12, 22), QTime(9, 30, 5, 250));
        b.messageName = QStringLiteral("News");
        b.subject = QStringLiteral("Grüße");
        b.lists = {QStringLiteral("Friends"), QStringLiteral("Clients")};
        b.server = QStringLiteral("relay.example.org:587");
        b.sender = QStringLiteral("ann@example.org");
        b.messageFile = path;
        return BroadcastJournal::Create(*dbs_, b, recipients_)->id();
    }

    // The number and text a journal that fails to open gives; 0 when it opens.
    std::pair<int, QString> openFailure(qint64 id) {
        MessageFile into;
        try {
            BroadcastJournal::Open(*dbs_, id, into);
            return {0, {}};
        } catch (const KestromError& e) {
            return {e.number(), e.description()};
        }
    }

    RecipientList recipients_;
    QByteArray message_;
};

TEST_F(JournalTest, ABroadcastReadsBackAsItWasWritten) {
    const qint64 id = create();
    MessageFile into;
    const auto journal = BroadcastJournal::Open(*dbs_, id, into);
    QFile f(into.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == message_);

    const NewBroadcast& b = journal->broadcast();
    EXPECT_EQ(b.started, QDateTime(QDate(2026, 12, 22), QTime(9, 30, 5, 250)));
    EXPECT_EQ(b.messageName, QStringLiteral("News"));
    EXPECT_EQ(b.subject, QStringLiteral("Grüße"));
    EXPECT_EQ(b.lists, QStringList({QStringLiteral("Friends"), QStringLiteral("Clients")}));
    EXPECT_EQ(b.sender, QStringLiteral("ann@example.org"));
    const std::vector<JournalRecipient>& r = journal->recipients();
    ASSERT_EQ(r.size(), 4u);
    const std::tuple<const char*, std::vector<int>> expected[] = {{"ann@example.net", {0}},
                                                                  {"bob@example.net", {0, 1}},
                                                                  {"cy@example.net", {0}},
                                                                  {"dee@example.net", {1}}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].index, static_cast<int>(i));
        EXPECT_EQ(r[i].address, QString::fromLatin1(std::get<0>(expected[i])));
        EXPECT_EQ(r[i].lists, std::get<1>(expected[i])) << i;
        EXPECT_EQ(r[i].state, RecipientState::Waiting);
    }
}

// The counts by state, in doubt for those left in flight; a broadcast with
// nobody left leaves the journal, one with somebody stays.
TEST_F(JournalTest, CountsSayWhoIsLeftAndAFinishedBroadcastLeaves) {
    const qint64 id = create();
    MessageFile into;
    auto journal = BroadcastJournal::Open(*dbs_, id, into);
    journal->setState({0, 1}, RecipientState::Accepted);
    journal->setRefused(2, RecipientState::RefusedForGood, QStringLiteral("550 no such user"));
    journal->setState({3}, RecipientState::InFlight);
    const std::vector<JournalEntry> left = UnfinishedBroadcasts(*dbs_);
    ASSERT_EQ(left.size(), 1u);
    const JournalEntry& e = left[0];
    EXPECT_EQ(e.id, id);
    EXPECT_EQ(e.problem, 0);
    EXPECT_EQ(e.messageName, QStringLiteral("News"));
    EXPECT_EQ(e.server, QStringLiteral("relay.example.org:587"));
    EXPECT_EQ(e.counts.total, 4);
    EXPECT_EQ(e.counts.accepted, 2);
    EXPECT_EQ(e.counts.refusedForGood, 1);
    EXPECT_EQ(e.counts.inDoubt, 1);
    EXPECT_EQ(e.counts.waiting, 0);
    EXPECT_EQ(JournalAddresses(*dbs_, id, RecipientState::InFlight),
              QStringList({QStringLiteral("dee@example.net")}));
    EXPECT_EQ(JournalAddresses(*dbs_, id, RecipientState::Accepted, 1),
              QStringList({QStringLiteral("ann@example.net")}));
    EXPECT_FALSE(journal->closeIfDone());

    journal->setState({3}, RecipientState::Skipped);
    EXPECT_TRUE(UnfinishedBroadcasts(*dbs_).empty());
    EXPECT_TRUE(journal->closeIfDone());
    EXPECT_EQ(openFailure(id).first, kNotInJournal);
    EXPECT_EQ(
        dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM BroadcastRecipients")).toInt(),
        0);
}

TEST_F(JournalTest, ABroadcastCanBeDropped) {
    const qint64 id = create();
    EXPECT_EQ(DropBroadcast(*dbs_, id), 0);
    EXPECT_TRUE(UnfinishedBroadcasts(*dbs_).empty());
    EXPECT_EQ(DropBroadcast(*dbs_, id), kNotInJournal);
    EXPECT_EQ(openFailure(id).first, kNotInJournal);
}

// A journal changed behind the program's back is never sent from: it
// fails to open with a message, and the cheap checks show it in the list
// already; it can still be dropped.
TEST_F(JournalTest, DamagedOrForeignJournalsAreRefused) {
    const struct {
        const char* name;
        const char* change;  // ?1 is the broadcast
        bool listed;         // the list of unfinished broadcasts shows the problem
    } cases[] = {
        {"an address changed",
         "UPDATE BroadcastRecipients SET br_address = 'eve@example.net' "
         "WHERE br_broadcast = ?1 AND br_index = 1",
         false},
        // Bytes that would pass for the address, but match no remove request.
        {"an address that is no text",
         "UPDATE BroadcastRecipients SET br_address = CAST(br_address AS BLOB) "
         "WHERE br_broadcast = ?1 AND br_index = 1",
         false},
        {"a recipient gone",
         "DELETE FROM BroadcastRecipients WHERE br_broadcast = ?1 AND br_index = 2", true},
        {"a recipient added",
         "INSERT INTO BroadcastRecipients (br_broadcast, br_index, br_address, br_lists) "
         "VALUES (?1, 4, 'eve@example.net', '0')",
         true},
        {"an unknown state",
         "UPDATE BroadcastRecipients SET br_state = 9 WHERE br_broadcast = ?1 AND br_index = 0",
         true},
        {"a state that is text",
         "UPDATE BroadcastRecipients SET br_state = 'x' WHERE br_broadcast = ?1 AND br_index = 0",
         true},
        {"a list of no broadcast",
         "UPDATE BroadcastRecipients SET br_lists = '0,7' WHERE br_broadcast = ?1 AND br_index = 0",
         false},
        {"another version", "UPDATE Broadcasts SET bc_version = 2 WHERE bc_id = ?1", true},
        {"the message changed",
         "UPDATE Broadcasts SET bc_message = CAST('other' AS BLOB) WHERE bc_id = ?1", false},
        {"no message", "UPDATE Broadcasts SET bc_message = 'text' WHERE bc_id = ?1", false},
        {"the sender changed",
         "UPDATE Broadcasts SET bc_sender = 'eve@example.org' WHERE bc_id = ?1", false},
        {"the lists changed", "UPDATE Broadcasts SET bc_lists = 'Friends' WHERE bc_id = ?1", false},
    };
    for (const auto& c : cases) {
        const qint64 id = create();
        dbs_->MainDb->execute(QString::fromLatin1(c.change), {id});
        const auto [number, text] = openFailure(id);
        EXPECT_EQ(number, kJournalDamaged) << c.name;
        EXPECT_TRUE(text.contains(QStringLiteral("nothing of it is sent"))) << c.name;
        bool listed = false;
        for (const JournalEntry& e : UnfinishedBroadcasts(*dbs_)) {
            if (e.id == id) listed = e.problem == kJournalDamaged && !e.problemText.isEmpty();
        }
        EXPECT_EQ(listed, c.listed) << c.name;
        EXPECT_EQ(DropBroadcast(*dbs_, id), 0) << c.name;
        EXPECT_TRUE(UnfinishedBroadcasts(*dbs_).empty()) << c.name;
    }
}

// Recipients of no broadcast are shown, to be dropped.
TEST_F(JournalTest, RecipientsOfNoBroadcastCanBeDropped) {
    const qint64 id = create();
    dbs_->MainDb->execute(QStringLiteral("DELETE FROM Broadcasts WHERE bc_id = ?1"), {id});
    const std::vector<JournalEntry> left = UnfinishedBroadcasts(*dbs_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, id);
    EXPECT_EQ(left[0].problem, kJournalDamaged);
    EXPECT_EQ(left[0].counts.total, 4);
    EXPECT_EQ(openFailure(id).first, kNotInJournal);
    EXPECT_EQ(DropBroadcast(*dbs_, id), 0);
    EXPECT_TRUE(UnfinishedBroadcasts(*dbs_).empty());
}

// The journal's tables are the main database's: no Mail List takes their
// names, and a file whose tables of those names are not ours is refused.
TEST_F(JournalTest, ItsTablesAreTheMainDatabases) {
    create();
    for (const char* name : {"Broadcasts", "broadcastrecipients", "Refused", "SendCounts"}) {
        EXPECT_EQ(database::CheckListName(QString::fromLatin1(name)),
                  database::ListNameProblem::Reserved)
            << name;
    }
    ASSERT_EQ(database::CloseDatabases(*dbs_), 0);
    {
        auto db = database::Database::open(dbs_->mainPath());
        db->execute(QStringLiteral("DROP TABLE Refused"));
        db->execute(QStringLiteral("CREATE TABLE Refused (something TEXT)"));
        db->close();
    }
    EXPECT_EQ(database::OpenDatabases(*dbs_), err::UnrecognizedFormat);
}

}  // namespace
}  // namespace kestrom::mail::test
