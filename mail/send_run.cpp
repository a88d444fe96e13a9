/*
 * Drives one send over a mail transport as a state machine: connect, hand recipients over in
 * batches, close, with a waiting state for when limits or retries allow nothing yet. start() fills
 * the queue, and from there the transport's Done moves the run on through next(), which sends a
 * batch, begins a wait or closes. A wait in the middle of a send closes the connection and
 * connects again afterwards. Success, failure, timeout and cancel all go through end(), which
 * stops the timers, works out who is in doubt and emits finished. Recipients are known by their
 * index in the request.
 */
#include "mail/send_run.h"

#include <QMetaObject>
#include <algorithm>
#include <cstdint>

#include "mail/send_pace.h"
#include "mail/wire_message.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::mail {

namespace {

constexpr qsizetype kReplyShown = 200;

// A server's reply as one line of printable text, cut to a length a box
// can show.
QString OneLineReply(const QString& reply) {
    QString out = reply.left(kReplyShown);
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
    }
    return Trim(out);
}

}  // namespace

QString GetRcptAddress(const QString& line) {
    if (!line.startsWith(QStringLiteral("RCPT TO:<"))) return {};
    // The nine characters skipped are the prefix itself. "RCPT TO:<joe> X" gives "joe"; without a
    // closing bracket the rest of the line is taken.
    QString rest = Trim(StripNull(line.mid(9)));
    const qsizetype close = rest.indexOf(u'>');
    return close < 0 ? rest : rest.left(close);
}

SendRun::SendRun(std::unique_ptr<net::MailTransport> transport, const MakeTimer& timers,
                 QObject* parent)
    : QObject(parent),
      transport_(std::move(transport)),
      tmrNet_(timers(QStringLiteral("tmrNet"), std::chrono::milliseconds(1000))),
      tmrPace_(timers(QStringLiteral("tmrPace"), std::chrono::milliseconds(1000))) {
    // The smart pointers still delete the timers: members go before QObject deletes its children,
    // and a deleted child leaves its parent.
    tmrNet_->setParent(this);
    tmrPace_->setParent(this);
    net::MailTransport* t = transport_.get();
    connect(t, &net::MailTransport::Done, this, &SendRun::onDone);
    connect(t, &net::MailTransport::AsyncError, this, &SendRun::onAsyncError);
    connect(t, &net::MailTransport::Accepted, this, &SendRun::onAccepted);
    connect(t, &net::MailTransport::Refused, this, &SendRun::onRefused);
    connect(t, &net::MailTransport::Progress, this, &SendRun::progress);
    connect(t, &net::MailTransport::Debug, this, [this](const QString& line) {
        const QString a = GetRcptAddress(Trim(line));
        if (!a.isEmpty()) Q_EMIT recipientShown(a);
    });
    connect(tmrNet_.get(), &RunTimer::timeout, this, &SendRun::onTick);
    connect(tmrPace_.get(), &RunTimer::timeout, this, &SendRun::onPaceTick);
}

SendRun::~SendRun() {
    // Nothing of a dropped conversation arrives after this.
    tmrNet_->stop();
    tmrPace_->stop();
    transport_->Reset();
}

void SendRun::setState(MailState state) {
    state_ = state;
    Q_EMIT stateChanged(state);
}

qint64 SendRun::now() const {
    return request_.clock != nullptr ? EpochMs(*request_.clock)
                                     : QDateTime::currentMSecsSinceEpoch();
}

// Those in the batch being handed over are in neither queue and are not counted.
int SendRun::remaining() const { return static_cast<int>(waiting_.size() + retries_.size()); }

void SendRun::start(SendRequest request) {
    if (isRunning()) return;
    request_ = std::move(request);
    outcome_ = SendOutcome{};
    outcome_.host = request_.server.host;
    const int count = static_cast<int>(request_.recipients.size());
    outcome_.counters.recipients = count;
    waiting_.clear();
    for (int i = 0; i < count; ++i) waiting_.push_back(i);
    retries_.clear();
    tries_.assign(static_cast<size_t>(count), 0);
    handed_.clear();
    answered_.clear();
    sendOpen_ = false;
    pausing_ = false;
    // While this is set, end() queues finished, so a caller of start() gets it from the event loop
    // and not from inside the call.
    starting_ = true;
    transport_->Reset();
    // Set without a signal: an empty list or a message file that cannot be made ends the run
    // below, and isRunning() then skips the rest.
    state_ = MailState::Connecting;
    if (request_.recipients.isEmpty()) {
        end(SendEnd::Empty);
    } else if (!request_.messageFile.isEmpty()) {
        filePath_ = request_.messageFile;
    } else {
        try {
            file_ = std::make_unique<MessageFile>(request_.message);
            filePath_ = file_->path();
        } catch (const KestromError& e) {
            end(SendEnd::Failed, e.number(), e.description());
        }
    }
    if (isRunning()) {
        const qint64 t = now();
        const auto [at, reason] = readyAt(t);
        if (at > t) {
            // From the Connecting state this goes straight to Waiting, so no connection is opened
            // yet.
            waitUntil(at, reason);
        } else {
            Q_EMIT stateChanged(state_);
            // Unless a handler of that signal cancelled the run.
            if (isRunning()) connectNow();
        }
    }
    starting_ = false;
}

void SendRun::connectNow() {
    NetTicks = 0;
    tmrNet_->start();
    transport_->Connect(request_.server, false);
}

void SendRun::cancel() {
    if (isRunning()) end(SendEnd::Cancelled);
}

void SendRun::releaseEnd() {
    if (sendOpen_) transport_->ReleaseEnd();
}

std::pair<qint64, SendWait::Reason> SendRun::readyAt(qint64 t) const {
    const SendPace* pace = request_.pace.get();
    // Gives the moment itself if the pace has room then, otherwise the first one at which it does.
    const auto limited = [&](qint64 at) {
        return pace != nullptr && pace->allowance(at) == 0 ? pace->freeAt(at) : at;
    };
    // Fresh recipients go before retries, so a retry's due time does not matter until they run
    // out.
    if (!waiting_.empty()) return {limited(t), SendWait::Reason::Limit};
    if (retries_.empty()) return {t, SendWait::Reason::Limit};
    qint64 due = retries_.front().due;
    for (const Retry& r : retries_) due = std::min(due, r.due);
    due = std::max(due, t);
    const qint64 at = limited(due);
    // With a retry due in 60 s and a pace free in 90 s, the result is 90 s and Limit; without a
    // pace it is 60 s and Retry.
    return {at, at > due ? SendWait::Reason::Limit : SendWait::Reason::Retry};
}

void SendRun::next() {
    const qint64 t = now();
    if (waiting_.empty() && retries_.empty()) {
        // The Done that answers this Close ends the run as Sent.
        setState(MailState::Closing);
        transport_->Close();
        return;
    }
    const auto [at, reason] = readyAt(t);
    if (at > t) {
        waitUntil(at, reason);
        return;
    }
    // Today's broadcast hands everyone over in one Send, which the
    // transport splits into transactions; a pace or a journal hands over a
    // transaction at a time.
    size_t room = request_.perSend > 0 ? static_cast<size_t>(request_.perSend) : SIZE_MAX;
    // readyAt found nothing to wait for, so the allowance is at least one here. With perSend 100,
    // an allowance of 40 and 250 waiting, the batch is 40.
    if (request_.pace) room = std::min(room, static_cast<size_t>(request_.pace->allowance(t)));
    std::vector<int> batch;
    if (!waiting_.empty()) {
        const size_t n = std::min(room, waiting_.size());
        batch.assign(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(n));
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
        // Those refused for now come last, when their time has come.
        for (auto it = retries_.begin(); it != retries_.end() && batch.size() < room;) {
            if (it->due <= t) {
                batch.push_back(it->recipient);
                it = retries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    sendWaiting(std::move(batch));
}

void SendRun::sendWaiting(std::vector<int> recipients) {
    // The transport answers with positions in this batch; handed_ turns them back into indexes in
    // the request. If it holds 5 and 9, position 1 is recipient 9.
    handed_ = std::move(recipients);
    answered_.assign(handed_.size(), false);
    // Counted first, so that the count shares the commit of the hand-over.
    if (request_.pace) request_.pace->record(now(), static_cast<int>(handed_.size()));
    Q_EMIT handing(QList<int>(handed_.begin(), handed_.end()));
    // A handler of handing may have ended the run; sendOpen_ is still false then, so nobody of
    // this batch is put in doubt.
    if (!isRunning()) return;
    QStringList addresses;
    addresses.reserve(static_cast<qsizetype>(handed_.size()));
    for (int i : handed_) addresses << request_.recipients[i];
    sendOpen_ = true;
    transport_->Send({EnvelopeSender(request_.message), addresses, filePath_, request_.holdEnd});
}

void SendRun::waitUntil(qint64 until, SendWait::Reason reason) {
    waitUntil_ = until;
    wait_ = SendWait{};
    wait_.reason = reason;
    qint64 end = request_.pace ? request_.pace->expectedEnd(now(), remaining()) : until;
    // The pace knows nothing of retry times, so the last due time may push the end back.
    for (const Retry& r : retries_) end = std::max(end, r.due);
    wait_.expectedEnd = QDateTime::fromMSecsSinceEpoch(std::max(end, until));
    wait_.until = QDateTime::fromMSecsSinceEpoch(until);
    if (state_ == MailState::Sending) {
        // The wait may be long: the connection is closed meanwhile.
        pausing_ = true;
        // pausing_ is set before this, so that the Done for this Close starts the wait instead of
        // ending the run.
        setState(MailState::Closing);
        transport_->Close();
        return;
    }
    setState(MailState::Waiting);
    tmrPace_->start();
    reportWait();
}

void SendRun::reportWait() {
    // Rounded up, so 1500 ms left show as 2 and 1 ms as 1; zero appears only when the time has
    // come.
    wait_.secondsLeft = std::max<qint64>(0, (waitUntil_ - now() + 999) / 1000);
    Q_EMIT waiting(wait_);
}

void SendRun::onPaceTick() {
    if (state_ != MailState::Waiting) {
        tmrPace_->stop();
        return;
    }
    const qint64 t = now();
    if (t < waitUntil_) {
        reportWait();
        return;
    }
    // Another send to the server may have used the room meanwhile.
    const auto [at, reason] = readyAt(t);
    if (at > t) {
        waitUntil_ = at;
        wait_.reason = reason;
        wait_.until = QDateTime::fromMSecsSinceEpoch(at);
        reportWait();
        return;
    }
    tmrPace_->stop();
    setState(MailState::Connecting);
    // The Done for this connection leads through onDone to next(), which picks the batch afresh.
    connectNow();
}

void SendRun::onDone() {
    // The signal does not say what was finished; the state tells. A Done that comes while waiting
    // or idle is ignored.
    switch (state_) {
        case MailState::Connecting:
            tmrNet_->stop();
            setState(MailState::Sending);
            next();
            return;
        case MailState::Sending:
            sendOpen_ = false;
            next();
            return;
        case MailState::Closing:
            if (pausing_) {
                pausing_ = false;
                setState(MailState::Waiting);
                tmrPace_->start();
                reportWait();
                return;
            }
            end(SendEnd::Sent);
            return;
        case MailState::Waiting:
        case MailState::Idle:
            return;
    }
}

void SendRun::onAsyncError(const KestromError& error) {
    // A refused recipient came as Refused just before; the send goes on.
    if (!isRunning() || error.number() == err::RecipientRefused) return;
    end(SendEnd::Failed, error.number(), error.description());
}

void SendRun::onAccepted(const QList<int>& recipients) {
    if (!isRunning()) return;
    QList<int> indexes;
    indexes.reserve(recipients.size());
    for (int r : recipients) {
        // Positions outside the batch are skipped; they would read past handed_.
        if (r >= 0 && static_cast<size_t>(r) < handed_.size()) {
            indexes << handed_[r];
            answered_[r] = true;
        }
    }
    outcome_.counters.sent += static_cast<int>(indexes.size());
    Q_EMIT accepted(indexes);
}

void SendRun::onRefused(int recipient, int code, const QString& reply) {
    if (!isRunning() || recipient < 0 || static_cast<size_t>(recipient) >= handed_.size()) return;
    answered_[recipient] = true;
    Refusal r;
    r.recipient = handed_[recipient];
    r.address = request_.recipients[r.recipient];
    r.code = code;
    r.reply = OneLineReply(reply);
    // Codes outside 500 to 599 count as for now. With retries 2, a 450 is tried again after the
    // first and second refusal and counted as refused for now at the third; a 550 is counted at
    // once.
    const bool forGood = code >= 500 && code < 600;
    int& tries = tries_[static_cast<size_t>(r.recipient)];
    if (!forGood && tries < request_.retries) {
        ++tries;
        retries_.push_back({r.recipient, tries, now() + request_.retryAfter.count()});
        r.final = false;
        Q_EMIT refused(r);
        return;
    }
    (forGood ? outcome_.counters.refusedForGood : outcome_.counters.refusedForNow) += 1;
    std::vector<Refusal>& kept = forGood ? outcome_.refusedForGood : outcome_.refusedForNow;
    // The counters cover every refusal that is not retried; details are kept for the first
    // kKeptRefusals of each kind.
    if (kept.size() < static_cast<size_t>(kKeptRefusals)) kept.push_back(r);
    Q_EMIT refused(r);
}

void SendRun::onTick() {
    if (state_ != MailState::Connecting) {
        tmrNet_->stop();
        return;
    }
    // With timeoutTicks 30 the run ends at the 30th tick without a connection.
    if (++NetTicks >= request_.timeoutTicks) end(SendEnd::TimedOut);
}

void SendRun::end(SendEnd how, int error, const QString& description) {
    // A transaction cut off without the server's answer may have gone
    // through; one the server refused with its reply did not.
    const bool serverSaidNo = how == SendEnd::Failed && error >= 400 && error < 600;
    // Cancelling with 50 handed over and 30 answered puts 20 in doubt; a failure with reply code
    // 451 puts none there.
    if (sendOpen_ && !serverSaidNo) {
        for (size_t i = 0; i < handed_.size(); ++i) {
            if (!answered_[i]) outcome_.inDoubt.push_back(handed_[i]);
        }
    }
    sendOpen_ = false;
    pausing_ = false;
    // The timers stop before anyone shows a box, and the connection is
    // dropped so that a late answer sends nothing.
    tmrNet_->stop();
    tmrPace_->stop();
    transport_->Reset();
    // After the Reset, since the transport was given this file's path to send from.
    file_.reset();
    filePath_.clear();
    outcome_.end = how;
    outcome_.error = error;
    outcome_.description = description;
    state_ = MailState::Idle;
    if (starting_) {
        // The outcome is copied into the call, as another start() before delivery would clear
        // outcome_.
        QMetaObject::invokeMethod(
            this, [this, outcome = outcome_] { Q_EMIT finished(outcome); }, Qt::QueuedConnection);
        return;
    }
    Q_EMIT finished(outcome_);
}

}  // namespace kestrom::mail
