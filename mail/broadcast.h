#pragma once

// The broadcast as the user meets it: the confirmation dialog with its test
// send, the progress window, and the boxes that say how it went. The work
// is the BroadcastRun's.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "config/config_store.h"
#include "database/list_database.h"
#include "mail/run_timer.h"
#include "mail/send_host.h"
#include "net/mail_transport.h"
#include "platform/ports.h"

namespace kestrom::mail {

class BroadcastRun;
class SendRun;
class frmSend;
struct BroadcastOutcome;

// What the broadcast works with.
struct MailContext {
    database::Databases& dbs;
    config::ConfigStore& store;
    Ports ports;
    SendHost& host;
    // A fresh mail transport (the test send has one of its own).
    std::function<std::unique_ptr<net::MailTransport>()> makeTransport;
    MakeTimer makeTimer = QtTimers();
};

class Broadcast : public QObject {
    Q_OBJECT

public:
    explicit Broadcast(MailContext context, QObject* parent = nullptr);
    ~Broadcast() override;

    // SendCurrentMessage: confirms, prepares the message and starts the run;
    // every failure is shown here, once.
    void SendCurrentMessage();
    // Resumes a broadcast of the journal through the server as set now,
    // with the progress window and the boxes of a broadcast.
    void ResumeBroadcast(qint64 broadcast, bool inDoubtToo);
    // Ends a running broadcast at once and without a word (the main window
    // closes): what the server accepted stays marked and counted.
    void Cancel();
    bool IsBusy() const;

private:
    std::unique_ptr<SendRun> makeSendRun();
    // The confirmation dialog's "&Test send...": true when the test went out.
    bool TestSend(QWidget& owner, const QString& address);
    void ended(const BroadcastOutcome& outcome);
    void showWindow(const QString& firstList);
    void pointer(Pointer p);

    MailContext c_;
    BroadcastRun* run_ = nullptr;
    QPointer<frmSend> window_;
    bool quiet_ = false;  // the end says nothing
};

}  // namespace kestrom::mail
