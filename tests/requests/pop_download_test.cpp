// The download run and the remove requests it stores, against dovecot and,
// for drops and odd replies, a scripted mailbox.
#include <sqlite3.h>

#include <QByteArrayList>
#include <algorithm>
#include <atomic>

#include "database/remove_requests.h"
#include "tests/requests/download_fixture.h"

namespace kestrom::requests::test {
namespace {

// Rows of the Remove table as another program sees the file now.
int CommittedRemoveRows(const QString& path) {
    // A connection of its own, read-only, sees only what was committed, not the writes of a
    // transaction still open elsewhere. The result stays -1 when the file or the query fails,
    // which tells that from an empty table.
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Remove", -1, &count, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW) {
            rows = sqlite3_column_int(count, 0);
        }
        // Finalizing a null statement does nothing, so a failed prepare needs no branch of its
        // own. The statement has to go before the connection, which sqlite3_close would otherwise
        // refuse to close.
        sqlite3_finalize(count);
    }
    // SQLite hands out a handle even when opening fails, in nearly every case, so the close stands
    // outside the success branch; closing null is harmless.
    sqlite3_close(db);
    return rows;
}

using PopDownloadTest = DownloadTest;

TEST_F(PopDownloadTest, ThreeMessagesTheSecondNoRequest) {
    server_->setMessages({Mail("Ann <ann@example.com>", "Please REMOVE me"),
                          Mail("bob@example.com", "Hello there"),
                          Mail("carl@example.com", "unsubscribe")});
    const DownloadOutcome outcome = runRemoves();
    EXPECT_EQ(outcome.end, DownloadEnd::Completed);
    EXPECT_EQ(outcome.counters.messages, 3);
    // Handled counts the messages that were judged, whether they stay or go: three were read, and
    // two of them were deleted as requests.
    EXPECT_EQ(outcome.counters.handled, 3);
    EXPECT_EQ(outcome.counters.deleted, 2);
    EXPECT_EQ(found(), 2);
    EXPECT_EQ(subjectsLeft(), QStringList{QStringLiteral("Hello there")});
    EXPECT_EQ(removeRequests(),
              QStringList({QStringLiteral("ann@example.com"), QStringLiteral("carl@example.com")}));
    EXPECT_TRUE(sent_.contains(QStringLiteral("QUIT")));
}

// "RemoveOption" 0 takes every message of the global mailbox as a request;
// 1 only those that ask. A request met again is counted and deleted, and
// stored once.
TEST_F(PopDownloadTest, TheRemoveHandlingDecidesWhatIsARequest) {
    // Rows are expected in the order they were stored, which puts dan, stored before the download,
    // first. The message without a sender asks for removal but names nobody, so it stays under
    // both options.
    const struct {
        const char* option;
        QStringList stored;
        QStringList left;
    } cases[] = {
        {"0",
         {QStringLiteral("dan@example.com"), QStringLiteral("ann@example.com"),
          QStringLiteral("bob@example.com")},
         {QStringLiteral("remove")}},
        {"1",
         {QStringLiteral("dan@example.com"), QStringLiteral("bob@example.com")},
         {QStringLiteral("Hello there"), QStringLiteral("remove")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        dbs_->MainDb->execute(QStringLiteral("DELETE FROM Remove"));
        // Makes the last message a repeated request: its sender is already in the table and must
        // not get a second row.
        ASSERT_EQ(database::PutRemoveRequest(*dbs_, fakes_.ui, fakes_.clock, kGlobalRemove,
                                             QStringLiteral("dan@example.com")),
                  0);
        // The option is saved before runRemoves, which reads it from the settings to build the
        // judge.
        setGlobalMailbox(servers::Pop3Server::kUser, servers::Pop3Server::kPassword,
                         QString::fromLatin1(c.option));
        server_->setMessages({Mail("ann@example.com", "Hello there"),
                              Mail("bob@example.com", "remove"), Mail({}, "remove"),
                              Mail("dan@example.com", "Remove again")});
        const DownloadOutcome outcome = runRemoves();
        EXPECT_EQ(outcome.end, DownloadEnd::Completed);
        // The two numbers agree although one counts requests and the other rows: dan's repeat is
        // counted but adds no row, and his earlier row makes up for it. With option 0 that is ann,
        // bob and dan found, and dan, ann and bob stored.
        EXPECT_EQ(found(), c.stored.size());
        EXPECT_EQ(removeRequests(), c.stored);
        EXPECT_EQ(subjectsLeft(), c.left);
    }
}

// An unsubscribe request takes the sender off that list alone, whether or
// not the list holds it; nothing goes into the Remove table.
TEST_F(PopDownloadTest, UnsubscribeRequestsTakeTheSenderOffOneList) {
    // The list holds bob in small letters while his request comes from BOB, so the removal must
    // match addresses without regard to case.
    makeList(QStringLiteral("Club"),
             {QStringLiteral("bob@example.com"), QStringLiteral("eve@example.com")});
    makeList(QStringLiteral("Other"), {QStringLiteral("bob@example.com")});
    // The list's own mailbox, not the global one.
    setGlobalMailbox(QStringLiteral("nobody"), QStringLiteral("wrong"));
    setProfile(QStringLiteral("Club"), servers::Pop3Server::kUser, servers::Pop3Server::kPassword);
    server_->setMessages({Mail("BOB@example.com", "unsubscribe"),
                          Mail("ann@example.com", "remove me"),
                          Mail("carl@example.com", "Hello there")});
    const DownloadOutcome outcome = runRemoves(QStringLiteral("Club"));
    EXPECT_EQ(outcome.end, DownloadEnd::Completed);
    // Ann is not on the list, yet her request counts and her message is deleted; only carl's,
    // which does not ask, is left.
    EXPECT_EQ(found(), 2);
    EXPECT_EQ(listAddresses(QStringLiteral("Club")),
              QStringList{QStringLiteral("eve@example.com")});
    EXPECT_EQ(listAddresses(QStringLiteral("Other")),
              QStringList{QStringLiteral("bob@example.com")});
    EXPECT_EQ(storedCount(QStringLiteral("Club")), 1);
    EXPECT_TRUE(removeRequests().isEmpty());
    EXPECT_EQ(subjectsLeft(), QStringList{QStringLiteral("Hello there")});
}

// What a message holds decides alone: its header block from the subject
// line on, decoded; never its body; the sender from its From header.
TEST_F(PopDownloadTest, MessagesOfEveryShape) {
    // 70 letters and the 12 of the domain give an address of 82 characters. It is a named variable
    // because the table keeps a pointer into its data, which must live as long as the cases.
    const QByteArray longSender = QByteArray(70, 'x') + "@example.com";
    // The pieces case splits the keyword over two encoded words, "re" and "move", so it is found
    // only once the words are decoded and joined without the folds between them. In the 8-bit
    // texts a hex escape swallows every hex digit after it, so the next letter must not be one of
    // a to f.
    const struct {
        const char* what;
        QByteArray message;
        const char* stored;  // nullptr: the message stays
    } cases[] = {
        {"no subject", Mail("a@example.com", {}, "remove\n"), nullptr},
        {"subject first",
         "Subject: remove\nFrom: b@example.com\nTo: requests@example.org\n\nremove\n", nullptr},
        {"folded subject", Mail("c@example.com", "Please take me\n off your lists, REMOVE"),
         "c@example.com"},
        {"encoded subject",
         Mail("d@example.com", "=?UTF-8?B?Qml0dGUgYWJtZWxkZW46IFVOU1VCU0NSSUJF?="),
         "d@example.com"},
        {"encoded in pieces",
         Mail("e@example.com", "=?ISO-8859-1?Q?R=E9silier?=\n =?UTF-8?Q?_re?=\n =?UTF-8?Q?move?="),
         "e@example.com"},
        {"only the body asks", Mail("f@example.com", "Hello", "> to unsubscribe, reply remove\n"),
         nullptr},
        {"display name forged", Mail("\"victim@example.com\" <prank@example.net>", "remove"),
         "prank@example.net"},
        {"no From", Mail({}, "remove"), nullptr},
        {"From in the subject", Mail("g@example.com", "From now on, remove me"), "g@example.com"},
        {"several senders", Mail("h@example.com, i@example.com", "remove"), nullptr},
        {"long sender", Mail(longSender, "remove"), longSender.constData()},
        {"8-bit header", Mail("J\xf6rg <jorg@example.com>", "Bitte l\xf6schen: remove"),
         "jorg@example.com"},
    };
    QList<QByteArray> messages;
    QStringList stored, left;
    for (const auto& c : cases) {
        // Each message carries its case's name, to tell which stayed.
        const qsizetype end = c.message.indexOf("\n\n");
        // The extra header goes in before the blank line, so it belongs to the header block and
        // the body stays as it was. It also stands after the subject, where keywords are searched,
        // so a case's name must not hold a keyword such as remove or unsubscribe.
        messages << c.message.left(end) + "\nX-Case: " + c.what + c.message.mid(end);
        if (c.stored != nullptr) {
            stored << QString::fromLatin1(c.stored);
        } else {
            left << QString::fromLatin1(c.what);
        }
    }
    // Messages, stored and left are all filled in table order, and the download reads the mailbox
    // in that order, so the lists can be compared without sorting.
    server_->setMessages(messages);
    const DownloadOutcome outcome = runRemoves();
    EXPECT_EQ(outcome.end, DownloadEnd::Completed);
    EXPECT_EQ(removeRequests(), stored);
    QStringList stayed;
    for (const QByteArray& m : server_->messages()) {
        // The marker "X-Case: " is 8 characters long, so the name begins right behind it. It ends
        // at a carriage return because the server gives its lines back with CRLF, though they were
        // handed over with LF.
        const qsizetype at = m.indexOf("X-Case: ") + 8;
        stayed << QString::fromLatin1(m.mid(at, m.indexOf('\r', at) - at));
    }
    EXPECT_EQ(stayed, left);
}

TEST_F(PopDownloadTest, AnEmptyMailboxIsClosedWithoutAFetch) {
    const DownloadOutcome outcome = runRemoves();
    // An empty mailbox has an end of its own, apart from Completed, which lets a caller tell
    // "nothing there" from "nothing found".
    EXPECT_EQ(outcome.end, DownloadEnd::NoMessages);
    EXPECT_EQ(found(), 0);
    EXPECT_TRUE(sent_.contains(QStringLiteral("QUIT")));
    for (const QString& line : sent_) {
        EXPECT_FALSE(line.startsWith(u"RETR") || line.startsWith(u"LIST")) << line.toStdString();
    }
}

// A mailbox larger than 16-bit numbers hold, served in-process: every
// message is fetched once, in order, and the counts and the bar follow.
TEST_F(PopDownloadTest, CountsGoBeyondSixteenBits) {
    // A 16-bit count would wrap 70000 to 4464, and a signed one already fails past 32767, so the
    // wrong totals would show at once.
    constexpr int kMessages = 70000;
    // Stands in for a mail server without any network: commands succeed at once, and the numbers
    // fetched and deleted are kept for the checks. All messages share one header text, as the
    // judge used here looks only at the number.
    class LargeMailbox final : public net::MailTransport {
    public:
        void Reset() override {}
        void Connect(const net::ServerSettings&, bool) override { done(); }
        void Send(const net::Envelope&) override {}
        void Fetch(int number) override {
            fetched.push_back(number);
            done();
        }
        int Decode() override { return 0; }
        // Leaves no trace in deleted, so the checks on that list hold only if the download names
        // the message number when it deletes.
        void Delete() override { done(); }
        void Delete(int number) override {
            deleted.push_back(number);
            done();
        }
        void Close() override { done(); }
        QString host() const override { return {}; }
        int messageCount() const override { return kMessages; }
        QString headerText() const override {
            return QStringLiteral("From: ann@example.com\r\nSubject: remove");
        }
        QByteArray fetchedMessage() const override { return {}; }

        std::vector<int> fetched, deleted;

    private:
        // Done is queued, not called directly, so that the command returns to the download before
        // its answer arrives. A direct call would enter the download again from within its own
        // call, and could nest deeper with each message.
        void done() { QMetaObject::invokeMethod(this, &MailTransport::Done, Qt::QueuedConnection); }
    };
    class EveryThousandth final : public MessageJudge {
    public:
        // Deletes the messages 1000, 2000 and so on up to 70000, which makes 70; the last message
        // is among them, so the end of the range is covered too.
        NextCommand Judge(const FetchedMessage& message) override {
            return message.number % 1000 == 0 ? NextCommand::Delete : NextCommand::Fetch;
        }
    } judge;
    auto owned = std::make_unique<LargeMailbox>();
    // The reference is taken before the transport moves into the download, which owns it from then
    // on; it is valid only while the download lives.
    LargeMailbox& mailbox = *owned;
    PopDownload download(dbs_->workspace, std::move(owned));
    std::optional<DownloadOutcome> outcome;
    std::vector<int> bar;
    QEventLoop loop;
    // Queued for the same reason as Done: each tick runs from the event loop, so 70000 messages do
    // not pile up on the stack.
    QObject::connect(&download, &PopDownload::tickWanted, &download, &PopDownload::Tick,
                     Qt::QueuedConnection);
    QObject::connect(&download, &PopDownload::progress, [&](int percent) {
        // About 700 messages share one percentage, so only changes are kept and the list stays
        // short.
        if (bar.empty() || bar.back() != percent) bar.push_back(percent);
    });
    QObject::connect(&download, &PopDownload::finished, &loop, [&](const DownloadOutcome& o) {
        outcome = o;
        loop.quit();
    });
    // The transport above ignores the settings in Connect, so empty ones will do.
    download.start({}, judge);
    loop.exec();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, DownloadEnd::Completed);
    EXPECT_EQ(outcome->counters.messages, kMessages);
    EXPECT_EQ(outcome->counters.handled, kMessages);
    EXPECT_EQ(outcome->counters.deleted, kMessages / 1000);
    EXPECT_EQ(mailbox.deleted.size(), static_cast<size_t>(kMessages / 1000));
    EXPECT_EQ(mailbox.deleted.back(), kMessages);
    // The size is asserted, not just expected, because the loop below indexes up to it and must
    // not run past a shorter vector.
    ASSERT_EQ(mailbox.fetched.size(), static_cast<size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) ASSERT_EQ(mailbox.fetched[i], i + 1);
    // Neighbours in the list differ and the list is sorted, so it strictly rises; 101 whole
    // numbers from 0 to 100 then mean that each percentage was shown exactly once.
    ASSERT_EQ(bar.size(), 101u);
    EXPECT_EQ(bar.front(), 0);
    EXPECT_EQ(bar.back(), 100);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
}

// A judge that fails after the first message was deleted: no QUIT, so the
// server keeps every message, and the next download meets the first again.
TEST_F(PopDownloadTest, AFailureLeavesEveryMessageOnTheServer) {
    class FailsAtTheSecond final : public MessageJudge {
    public:
        NextCommand Judge(const FetchedMessage& message) override {
            // The exception must not leave the event loop: the download turns it into a Failed
            // outcome that carries the number, and FailedAt::Judging sets it apart from a fault of
            // the session.
            if (message.number == 2) throw KestromError(3026, QStringLiteral("Disk full."));
            return NextCommand::Delete;
        }
    } failing;
    server_->setMessages({Mail("ann@example.com", "remove"), Mail("bob@example.com", "remove"),
                          Mail("carl@example.com", "remove")});
    const DownloadOutcome failed = run(failing);
    EXPECT_EQ(failed.end, DownloadEnd::Failed);
    EXPECT_EQ(failed.at, FailedAt::Judging);
    EXPECT_EQ(failed.error.number(), 3026);
    // The deletion was already asked for, so what keeps the first message is the missing QUIT, not
    // a missing DELE.
    EXPECT_TRUE(sent_.contains(QStringLiteral("DELE 1")));
    EXPECT_FALSE(sent_.contains(QStringLiteral("QUIT")));
    EXPECT_EQ(server_->messages().size(), 3);

    EXPECT_EQ(runRemoves().end, DownloadEnd::Completed);
    // Three and not two: the message marked in the failed session is back and is judged like the
    // others.
    EXPECT_EQ(found(), 3);
    EXPECT_TRUE(server_->messages().isEmpty());
}

// The server removes the deleted messages at QUIT: by then the requests are
// in the file. A connection lost before its end deletes nothing, and keeps
// what was stored.
TEST_F(PopDownloadTest, RequestsAreCommittedBeforeTheQuitAndKeptWhenTheConnectionDrops) {
    const QList<QByteArray> mailbox = {Mail("ann@example.com", "remove"),
                                       Mail("bob@example.com", "remove")};
    // The peer's callback writes this and the test reads it, hence the atomic. -2 means that no
    // QUIT came at all, while -1 would mean that the file could not be read.
    std::atomic<int> atQuit{-2};
    const QString mainPath = dbs_->mainPath();
    servers::ScriptedPeer quits(ScriptedMailbox{mailbox, [&](const QByteArray& command) {
                                                    if (command == "QUIT") {
                                                        // Counted before the peer answers, so the rows must
                                                        // have been committed by the time QUIT was sent, not
                                                        // merely by the end of the run.
                                                        atQuit = CommittedRemoveRows(mainPath);
                                                    }
                                                    return ScriptedMailbox::Answer;
                                                }});
    usePeer(quits);
    EXPECT_EQ(runRemoves().end, DownloadEnd::Completed);
    EXPECT_EQ(atQuit, 2);

    // The drop point decides what is stored. At RETR 2 the first message has been judged, so ann
    // is kept; at RETR 1 nothing has been judged. At QUIT all the judging is done, so the run
    // still counts as Completed.
    const struct {
        const char* dropAt;
        DownloadEnd end;
        QStringList stored;
    } drops[] = {
        {"RETR 2", DownloadEnd::Failed, {QStringLiteral("ann@example.com")}},
        {"RETR 1", DownloadEnd::Failed, {}},
        // Dropped instead of answered: nothing was removed, the requests stay.
        {"QUIT",
         DownloadEnd::Completed,
         {QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")}},
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(d.dropAt);
        dbs_->MainDb->execute(QStringLiteral("DELETE FROM Remove"));
        servers::ScriptedPeer peer(ScriptedMailbox{mailbox, ScriptedMailbox::DropAt(d.dropAt)});
        usePeer(peer);
        // The protocol lines would otherwise add up over the runs, as the fixture only appends to
        // them.
        sent_.clear();
        const DownloadOutcome outcome = runRemoves();
        EXPECT_EQ(outcome.end, d.end);
        if (d.end == DownloadEnd::Failed) {
            EXPECT_EQ(outcome.at, FailedAt::Session);
            // The number under which a connection lost in mid-session is reported here; the window
            // tests expect it in their message too.
            EXPECT_EQ(outcome.error.number(), 10054);
        }
        EXPECT_EQ(removeRequests(), d.stored);
        // Read through a second connection, this shows that the rows kept after a failure are
        // really in the file and not just visible to the connection that wrote them.
        EXPECT_EQ(CommittedRemoveRows(mainPath), d.stored.size());
        const QByteArrayList received = peer.received();
        // The peer notes a command before it drops the line, so a QUIT that was never answered
        // still counts as received.
        EXPECT_EQ(received.count("QUIT"), QByteArray(d.dropAt) == "QUIT" ? 1 : 0);
    }
}

}  // namespace
}  // namespace kestrom::requests::test
