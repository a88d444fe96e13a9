#pragma once

// One send through the outgoing server: connecting, sending, closing over
// the mail transport, watched while it connects, cancellable, with its
// counters and its outcome as plain data. The broadcast and the test send
// are views of it.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

#include "config/server_settings.h"
#include "mail/message_assembly.h"
#include "mail/run_timer.h"
#include "net/mail_transport.h"

namespace kestrom::mail {

class MessageFile;

// The steps of a send; the numbers are the design's MailState.
enum class MailState { Idle = 0, Sending = 1, Connecting = 2, Closing = 3 };

struct SendRequest {
    config::OutgoingServer server;
    OutgoingMessage message;
    QStringList recipients;
    // The watchdog's tick (one a second) on which a connection that has not
    // come up is given up: the broadcast's 16th, the test send's 14th.
    int timeoutTicks = 16;
};

// A recipient the server refused.
struct Refusal {
    int recipient = -1;  // index into the request's recipients
    QString address;
    int code = 0;   // 4xx: for now; 5xx: for good; 0: no reply code came
    QString reply;  // one line, bounded
};

struct SendCounters {
    int recipients = 0;      // in the request
    int sent = 0;            // accepted by the server
    int refusedForGood = 0;  // 5xx
    int refusedForNow = 0;   // 4xx, or no reply code
};

enum class SendEnd {
    Sent,       // every transaction went through (refusals are counted)
    Empty,      // there was nobody to send to
    Cancelled,  // cancel()
    TimedOut,   // the connection did not come up in time
    Failed,     // error and description say why
};

struct SendOutcome {
    SendEnd end = SendEnd::Sent;
    int error = 0;
    QString description;
    QString host;  // the server's, for the messages that name it
    SendCounters counters;
    // The first kKeptRefusals of each kind, in the order they came.
    std::vector<Refusal> refusedForGood;
    std::vector<Refusal> refusedForNow;
};

inline constexpr int kKeptRefusals = 5;

// The address of a "RCPT TO:<" protocol line; empty for any other line.
QString GetRcptAddress(const QString& line);

class SendRun : public QObject {
    Q_OBJECT

public:
    SendRun(std::unique_ptr<net::MailTransport> transport, const MakeTimer& timers,
            QObject* parent = nullptr);
    ~SendRun() override;

    // Writes the message and connects; ignored while a run is under way.
    // finished always comes after start has returned.
    void start(SendRequest request);
    // Ends the run at once, before it returns: the connection is dropped and
    // finished(Cancelled) says what the server had accepted until then.
    void cancel();

    MailState state() const { return state_; }
    bool isRunning() const { return state_ != MailState::Idle; }
    const SendCounters& counters() const { return outcome_.counters; }
    const QString& host() const { return request_.server.host; }

Q_SIGNALS:
    void stateChanged(kestrom::mail::MailState state);
    // The recipient being handed to the server.
    void recipientShown(QString address);
    // Bytes of the message sent.
    void progress(qint64 done, qint64 total);
    // Recipients (indexes into the request's) whose transaction the server
    // took, and each one it refused, as they come.
    void accepted(QList<int> recipients);
    void refused(kestrom::mail::Refusal refusal);
    void finished(kestrom::mail::SendOutcome outcome);

private:
    void setState(MailState state);
    // Hands the waiting recipients to the server as one Send.
    void sendWaiting();
    void end(SendEnd how, int error = 0, const QString& description = {});

    void onDone();
    void onAsyncError(const KestromError& error);
    void onAccepted(const QList<int>& recipients);
    void onRefused(int recipient, int code, const QString& reply);
    void onTick();

    std::unique_ptr<net::MailTransport> transport_;
    std::unique_ptr<RunTimer> tmrNet_;
    SendRequest request_;
    std::unique_ptr<MessageFile> file_;
    MailState state_ = MailState::Idle;
    SendOutcome outcome_;
    // Recipients not yet handed over, and those of the Send under way (its
    // envelope's order).
    std::deque<int> waiting_;
    std::vector<int> handed_;
    int NetTicks = 0;
    bool starting_ = false;
};

}  // namespace kestrom::mail
