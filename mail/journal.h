#pragma once

// The broadcast journal in the main database: each broadcast's recipients
// (after de-duplication, remove requests and refusals for good) with the
// message file as sent and the chosen lists, and each recipient's state as
// the server answers. A broadcast stopped in any way is resumed from it:
// the same bytes, to those the server has not taken. Nothing goes out
// twice but the one transaction in flight when the program died, whose
// recipients are "in doubt".

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kestrom::database {
struct Databases;
}

namespace kestrom::mail {

class MessageFile;
struct RecipientList;

enum class RecipientState {
    Waiting = 0,
    InFlight = 1,  // handed to the server; "in doubt" once no run holds it
    Accepted = 2,
    RefusedForGood = 3,
    RefusedForNow = 4,  // tried again and still refused: left for a resume
    Skipped = 5,        // left out at a resume (in doubt, or asked to be removed since)
};

struct JournalCounts {
    int total = 0;
    int accepted = 0;
    int refusedForGood = 0;
    int refusedForNow = 0;
    int waiting = 0;
    int inDoubt = 0;
    int skipped = 0;
    // Anyone left to send to.
    bool unfinished() const { return waiting + inDoubt + refusedForNow > 0; }
};

// A broadcast in the journal, as a resume prompt shows it.
struct JournalEntry {
    qint64 id = 0;
    QDateTime started;
    QString messageName;
    QString subject;
    QStringList lists;
    QString server;  // host:port at the start
    JournalCounts counts;
    // 0, or kJournalDamaged with what is wrong: it can only be dropped.
    int problem = 0;
    QString problemText;
};

// The broadcasts that did not end, oldest first (none while the tables are
// missing). Throws a database failure.
std::vector<JournalEntry> UnfinishedBroadcasts(database::Databases& dbs);
// Takes the broadcast out of the journal: 0, kNotInJournal or the error.
int DropBroadcast(database::Databases& dbs, qint64 id);
// The addresses of the broadcast in that state, in order; at most limit
// of them (all when negative).
QStringList JournalAddresses(database::Databases& dbs, qint64 id, RecipientState state,
                             int limit = -1);

// The disk flush behind BroadcastJournal::makeDurable: true when the file's
// data is on the disk. Runs on a worker thread; empty: fdatasync. Tests
// slow it down or make it fail.
using JournalSync = std::function<bool(const QString& path)>;
void SetJournalSync(JournalSync sync);

// What a new broadcast is made of.
struct NewBroadcast {
    QDateTime started;
    QString messageName;
    QString subject;
    QStringList lists;
    QString server;
    QString sender;       // the envelope's
    QString messageFile;  // as it goes on the wire
};

// A recipient read back for a resume.
struct JournalRecipient {
    int index = 0;  // in the broadcast
    QString address;
    std::vector<int> lists;  // indexes into the broadcast's lists: those that held it
    RecipientState state = RecipientState::Waiting;
};

// The journal of one broadcast while it runs. The changes are made in the
// caller's transaction; the sent marks live in the other file, and a
// resume puts right those a crash kept from being written.
class BroadcastJournal {
public:
    // Writes the broadcast whole in one commit. Throws.
    static std::unique_ptr<BroadcastJournal> Create(database::Databases& dbs,
                                                    const NewBroadcast& broadcast,
                                                    const RecipientList& recipients);
    // Reads an unfinished broadcast back and checks it whole: its message
    // goes into the file. kJournalDamaged or kNotInJournal is thrown with a
    // text that says why, before anything can be sent.
    static std::unique_ptr<BroadcastJournal> Open(database::Databases& dbs, qint64 id,
                                                  MessageFile& message);
    ~BroadcastJournal();

    qint64 id() const { return id_; }
    const NewBroadcast& broadcast() const { return broadcast_; }
    // Read by Open, in order.
    const std::vector<JournalRecipient>& recipients() const { return recipients_; }

    // Those not yet taken who have a remove request or were refused for good
    // since the start (in one look-up).
    std::vector<bool> leftOut();

    void setState(std::vector<int> indexes, RecipientState state);
    // A refusal with the server's reply.
    void setRefused(int index, RecipientState state, const QString& reply);
    // Commits, and puts what was committed on the disk (also through a
    // power cut) on a worker thread; done(true) comes on this thread once
    // it is there, done(false) when the disk failed. The server must take
    // none of the recipients just put in flight before then.
    void makeDurable(std::function<void(bool durable)> done);

    JournalCounts counts();
    // At the end of a run: the broadcast leaves the journal when nobody is
    // left to send to. True when it left.
    bool closeIfDone();

private:
    explicit BroadcastJournal(database::Databases& dbs);
    class Flusher;

    database::Databases& dbs_;
    qint64 id_ = 0;
    NewBroadcast broadcast_;
    std::vector<JournalRecipient> recipients_;
    std::unique_ptr<Flusher> flusher_;  // started by the first makeDurable
};

}  // namespace kestrom::mail
