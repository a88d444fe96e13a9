#pragma once

// A broadcast as a run: the chosen Mail Lists held against rename and
// delete while it lasts, their recipients read (each address once, remove
// requests left out), the send, each accepted recipient marked sent as the
// server takes its transaction, and the lists' sent counts at the end.

#include <QObject>
#include <QStringList>
#include <memory>

#include "database/list_database.h"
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
    SendRequest send;   // server and message; the run fills in the recipients
};

struct BroadcastOutcome {
    SendOutcome send;
    // Reading the lists failed: send.end is Failed with the reason, and
    // nothing was sent.
    bool listsFailed = false;
};

class BroadcastRun : public QObject {
    Q_OBJECT

public:
    BroadcastRun(database::Databases& dbs, const Clock& clock, std::unique_ptr<SendRun> send,
                 QObject* parent = nullptr);
    ~BroadcastRun() override;

    // Ignored while a broadcast runs; finished comes after start has returned.
    void start(BroadcastRequest request);
    // Ends the broadcast before it returns (finished(Cancelled) included);
    // what the server accepted stays marked and counted.
    void cancel();
    bool isRunning() const { return running_; }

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
    void listsRead();
    void onAccepted(const QList<int>& recipients);
    void onSent(const SendOutcome& outcome);
    void finish(const BroadcastOutcome& outcome);
    void stopReading();

    database::Databases& dbs_;
    const Clock& clock_;
    std::unique_ptr<SendRun> send_;
    BroadcastRequest request_;
    std::unique_ptr<ToListBuilder> builder_;
    Job* job_ = nullptr;  // while the lists are read
    RecipientList recipients_;
    bool running_ = false;
    bool marksFailed_ = false;
};

}  // namespace kestrom::mail
