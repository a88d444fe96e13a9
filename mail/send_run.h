#pragma once

// One send through the outgoing server: connecting, sending, closing over
// the mail transport, watched while it connects, cancellable, with its
// counters and its outcome as plain data. The broadcast and the test send
// are views of it.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "config/server_settings.h"
#include "mail/message_assembly.h"
#include "mail/run_timer.h"
#include "net/mail_transport.h"

namespace kestrom {
class Clock;
}

namespace kestrom::mail {

class MessageFile;
class SendPace;

// The steps of a send; the numbers are the design's MailState, and
// Waiting, with the connection closed, for the relay's limits or for the
// time to try refused recipients again.
enum class MailState { Idle = 0, Sending = 1, Connecting = 2, Closing = 3, Waiting = 4 };

struct SendRequest {
    config::OutgoingServer server;
    OutgoingMessage message;
    // The message as it goes on the wire, written by the caller and kept
    // until the run ends; empty: the run writes it from the message.
    QString messageFile;
    QStringList recipients;
    // The watchdog's tick (one a second) on which a connection that has not
    // come up is given up: the broadcast's 16th, the test send's 14th.
    int timeoutTicks = 16;
    // Recipients handed to the server in one go (one transaction); 0: all.
    int perSend = 0;
    // Each hand-over's end of data waits for releaseEnd, so that the server
    // takes none of them before the caller has recorded them.
    bool holdEnd = false;
    // The relay's limits, shared by every send to the server; none: as fast
    // as the server takes them.
    std::shared_ptr<SendPace> pace;
    // How often a recipient refused for now is tried again, after everyone
    // else and at least retryAfter after its last refusal.
    int retries = 0;
    std::chrono::milliseconds retryAfter{60000};
    // The time of the pace and the retries; needed with either.
    const Clock* clock = nullptr;
};

// A recipient the server refused.
struct Refusal {
    int recipient = -1;  // index into the request's recipients
    QString address;
    int code = 0;       // 4xx: for now; 5xx: for good; 0: no reply code came
    QString reply;      // one line, bounded
    bool final = true;  // false: it is tried again later
};

// Why and until when a send waits.
struct SendWait {
    enum class Reason { Limit, Retry };
    Reason reason = Reason::Limit;
    QDateTime until;
    qint64 secondsLeft = 0;
    // When the last recipient can go, as far as the limits tell.
    QDateTime expectedEnd;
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
    // The recipients of the transaction under way when the run ended without
    // the server's answer to it: the server may have taken them.
    std::vector<int> inDoubt;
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
    // Lets the hand-over under way end its data (with SendRequest::holdEnd).
    void releaseEnd();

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
    // Recipients (indexes into the request's) about to be handed to the
    // server, before the server hears of them; a handler may cancel. With
    // holdEnd, the server can take them only after the next releaseEnd.
    void handing(QList<int> recipients);
    // Those whose transaction the server took, and each one it refused, as
    // they come.
    void accepted(QList<int> recipients);
    void refused(kestrom::mail::Refusal refusal);
    // On entering a wait and on each tick of it.
    void waiting(kestrom::mail::SendWait wait);
    void finished(kestrom::mail::SendOutcome outcome);

private:
    struct Retry {
        int recipient;
        int tries;
        qint64 due;
    };

    void setState(MailState state);
    void connectNow();
    // Hands the next recipients to the server as one Send, waits, or closes.
    void next();
    void sendWaiting(std::vector<int> recipients);
    // Closes the connection (if open) and waits until that time.
    void waitUntil(qint64 until, SendWait::Reason reason);
    // When the next recipients may go (now when they may), and why not
    // before.
    std::pair<qint64, SendWait::Reason> readyAt(qint64 t) const;
    void reportWait();
    qint64 now() const;
    int remaining() const;
    void end(SendEnd how, int error = 0, const QString& description = {});

    void onDone();
    void onAsyncError(const KestromError& error);
    void onAccepted(const QList<int>& recipients);
    void onRefused(int recipient, int code, const QString& reply);
    void onTick();
    void onPaceTick();

    std::unique_ptr<net::MailTransport> transport_;
    std::unique_ptr<RunTimer> tmrNet_;
    std::unique_ptr<RunTimer> tmrPace_;
    SendRequest request_;
    std::unique_ptr<MessageFile> file_;
    QString filePath_;
    MailState state_ = MailState::Idle;
    SendOutcome outcome_;
    // Recipients not yet handed over, those refused for now that are tried
    // again, and those of the Send under way (its envelope's order) with
    // whether the server has answered for each.
    std::deque<int> waiting_;
    std::vector<Retry> retries_;
    std::vector<int> tries_;  // by recipient, for those refused for now
    std::vector<int> handed_;
    std::vector<bool> answered_;
    bool sendOpen_ = false;  // a Send is under way
    bool pausing_ = false;   // the close is for a wait
    qint64 waitUntil_ = 0;
    SendWait wait_;
    int NetTicks = 0;
    bool starting_ = false;
};

}  // namespace kestrom::mail
