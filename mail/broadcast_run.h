#pragma once

// A broadcast as a run: the chosen Mail Lists held against rename and
// delete while it lasts, their recipients read (each address once, remove
// requests and refusals for good left out) and written to the journal with
// the message, the send at the relay's pace, each recipient's state and
// sent mark written as the server answers, and the lists' sent counts at
// the end. A broadcast that did not end is resumed from its journal.

#include <QObject>
#include <QStringList>
#include <memory>
#include <set>

#include "config/send_limits.h"
#include "database/list_database.h"
#include "mail/journal.h"
#include "mail/recipients.h"
#include "mail/send_run.h"

namespace kestrom {
class Clock;
class Job;
class KestromError;
}  // namespace kestrom

namespace kestrom::mail {

struct BroadcastRequest {
    QStringList lists;  // the recipients box, in order
    SendRequest send;   // server and message; the run fills in the rest
    QString messageName;
    config::SendLimits limits;
    // Without a journal the broadcast cannot be resumed, and goes out as
    // the design has it: everyone in one send (benchmarks compare the two).
    bool journal = true;
};

struct ResumeRequest {
    qint64 broadcast = 0;
    // The server as set now; the message and the recipients are the
    // journal's.
    SendRequest send;
    config::SendLimits limits;
    // Those in doubt get the message again; else they are left out.
    bool inDoubtToo = false;
};

struct BroadcastOutcome {
    SendOutcome send;
    // Reading the lists failed: send.end is Failed with the reason, and
    // nothing was sent.
    bool listsFailed = false;
    // The journal could not be written or read: send.end is Failed with
    // the reason; what the server took before is marked.
    bool journalFailed = false;
    // The broadcast's place in the journal while someone is left to send
    // to; 0 once it has left it (or had none).
    qint64 journalId = 0;
    // The whole broadcast's counts, earlier runs of a resume included.
    JournalCounts journal;
    bool resumed = false;
};

class BroadcastRun : public QObject {
    Q_OBJECT

public:
    BroadcastRun(database::Databases& dbs, const Clock& clock, std::unique_ptr<SendRun> send,
                 QObject* parent = nullptr);
    ~BroadcastRun() override;

    // Ignored while a broadcast runs; finished comes after start has returned.
    void start(BroadcastRequest request);
    // Sends the journal's message to its recipients still waiting or
    // refused for now (and in doubt, when asked). A journal that fails its
    // checks ends it with journalFailed and kJournalDamaged, nothing sent.
    void resume(ResumeRequest request);
    // Ends the broadcast before it returns (finished(Cancelled) included);
    // what the server accepted stays marked and counted.
    void cancel();
    bool isRunning() const { return running_; }
    // The message's name: the request's, or the journal's for a resume.
    const QString& messageName() const { return request_.messageName; }

    // The send, for its progress signals.
    SendRun& send() { return *send_; }

Q_SIGNALS:
    // The list being read and its bar (0 to 100, restarting per list).
    void readingList(QString list, int bar);
    // Accepted so far, of how many unique recipients.
    void sentShare(int sent, int recipients);
    // Marks that could not be written, said once per broadcast: the message
    // went out all the same.
    void markFailed(kestrom::KestromError error);
    void finished(kestrom::mail::BroadcastOutcome outcome);

private:
    void begin(const QStringList& lists);
    void listsRead();
    // The send of the recipients; the request's server and message.
    void sendRecipients(SendRequest send, const config::SendLimits& limits);
    int journalIndex(int recipient) const;
    std::vector<int> journalIndexes(const QList<int>& recipients) const;
    // A journal that cannot be written stops the broadcast.
    void journalFailed(const KestromError& error);
    void onHanding(const QList<int>& recipients);
    void onAccepted(const QList<int>& recipients);
    void markAccepted();
    void onRefused(const Refusal& refusal);
    void onSent(const SendOutcome& outcome);
    void finish(BroadcastOutcome outcome);
    void endBatch();
    void failLater(BroadcastOutcome outcome);
    void stopReading();

    database::Databases& dbs_;
    const Clock& clock_;
    std::unique_ptr<SendRun> send_;
    BroadcastRequest request_;
    QStringList held_;
    std::unique_ptr<ToListBuilder> builder_;
    Job* job_ = nullptr;  // while the lists are read
    RecipientList recipients_;
    std::unique_ptr<MessageFile> file_;
    std::unique_ptr<BroadcastJournal> journal_;
    // By recipient of the send: its index in the journal (empty: the same).
    std::vector<int> journalIndex_;
    std::set<int> inFlight_;  // recipients of the send handed over, not answered
    quint64 handOvers_ = 0;   // the latest is released once on the disk
    QList<int> unmarked_;     // accepted, their marks not yet written
    std::unique_ptr<KestromError> journalError_;
    bool resumed_ = false;
    bool ownBatch_ = false;  // the workspace's batch is this run's
    bool running_ = false;
    bool marksFailed_ = false;
};

}  // namespace kestrom::mail
