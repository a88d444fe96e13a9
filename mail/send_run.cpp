#include "mail/send_run.h"

#include <QMetaObject>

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
    QString rest = Trim(StripNull(line.mid(9)));
    const qsizetype close = rest.indexOf(u'>');
    return close < 0 ? rest : rest.left(close);
}

SendRun::SendRun(std::unique_ptr<net::MailTransport> transport, const MakeTimer& timers,
                 QObject* parent)
    : QObject(parent),
      transport_(std::move(transport)),
      tmrNet_(timers(QStringLiteral("tmrNet"), std::chrono::milliseconds(1000))) {
    tmrNet_->setParent(this);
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
}

SendRun::~SendRun() {
    // Nothing of a dropped conversation arrives after this.
    tmrNet_->stop();
    transport_->Reset();
}

void SendRun::setState(MailState state) {
    state_ = state;
    Q_EMIT stateChanged(state);
}

void SendRun::start(SendRequest request) {
    if (isRunning()) return;
    request_ = std::move(request);
    outcome_ = SendOutcome{};
    outcome_.host = request_.server.host;
    outcome_.counters.recipients = static_cast<int>(request_.recipients.size());
    waiting_.clear();
    handed_.clear();
    for (int i = 0; i < request_.recipients.size(); ++i) waiting_.push_back(i);
    starting_ = true;
    transport_->Reset();
    state_ = MailState::Connecting;
    if (request_.recipients.isEmpty()) {
        end(SendEnd::Empty);
    } else {
        try {
            file_ = std::make_unique<MessageFile>(request_.message);
        } catch (const KestromError& e) {
            end(SendEnd::Failed, e.number(), e.description());
        }
    }
    if (isRunning()) Q_EMIT stateChanged(state_);
    // Unless a handler of that signal cancelled the run.
    if (isRunning()) {
        NetTicks = 0;
        tmrNet_->start();
        transport_->Connect(request_.server, false);
    }
    starting_ = false;
}

void SendRun::cancel() {
    if (isRunning()) end(SendEnd::Cancelled);
}

void SendRun::sendWaiting() {
    // Today every waiting recipient goes in one Send, which the transport
    // splits into transactions; a pace or a retry hands over fewer.
    handed_.assign(waiting_.begin(), waiting_.end());
    waiting_.clear();
    QStringList addresses;
    addresses.reserve(static_cast<qsizetype>(handed_.size()));
    for (int i : handed_) addresses << request_.recipients[i];
    transport_->Send({EnvelopeSender(request_.message), addresses, file_->path()});
}

void SendRun::onDone() {
    switch (state_) {
        case MailState::Connecting:
            tmrNet_->stop();
            setState(MailState::Sending);
            sendWaiting();
            return;
        case MailState::Sending:
            if (!waiting_.empty()) {
                sendWaiting();
                return;
            }
            setState(MailState::Closing);
            transport_->Close();
            return;
        case MailState::Closing:
            end(SendEnd::Sent);
            return;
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
        if (r >= 0 && static_cast<size_t>(r) < handed_.size()) indexes << handed_[r];
    }
    outcome_.counters.sent += static_cast<int>(indexes.size());
    Q_EMIT accepted(indexes);
}

void SendRun::onRefused(int recipient, int code, const QString& reply) {
    if (!isRunning() || recipient < 0 || static_cast<size_t>(recipient) >= handed_.size()) return;
    Refusal r;
    r.recipient = handed_[recipient];
    r.address = request_.recipients[r.recipient];
    r.code = code;
    r.reply = OneLineReply(reply);
    const bool forGood = code >= 500 && code < 600;
    (forGood ? outcome_.counters.refusedForGood : outcome_.counters.refusedForNow) += 1;
    std::vector<Refusal>& kept = forGood ? outcome_.refusedForGood : outcome_.refusedForNow;
    if (kept.size() < static_cast<size_t>(kKeptRefusals)) kept.push_back(r);
    Q_EMIT refused(r);
}

void SendRun::onTick() {
    if (state_ != MailState::Connecting) {
        tmrNet_->stop();
        return;
    }
    if (++NetTicks >= request_.timeoutTicks) end(SendEnd::TimedOut);
}

void SendRun::end(SendEnd how, int error, const QString& description) {
    // The timer stops before anyone shows a box, and the connection is
    // dropped so that a late answer sends nothing.
    tmrNet_->stop();
    transport_->Reset();
    file_.reset();
    outcome_.end = how;
    outcome_.error = error;
    outcome_.description = description;
    state_ = MailState::Idle;
    if (starting_) {
        QMetaObject::invokeMethod(
            this, [this, outcome = outcome_] { Q_EMIT finished(outcome); }, Qt::QueuedConnection);
        return;
    }
    Q_EMIT finished(outcome_);
}

}  // namespace kestrom::mail
