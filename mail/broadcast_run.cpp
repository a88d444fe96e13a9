#include "mail/broadcast_run.h"

#include <QMetaObject>
#include <numeric>
#include <utility>

#include "database/refused_addresses.h"
#include "mail/send_pace.h"
#include "mail/wire_message.h"
#include "platform/clock.h"
#include "platform/error_catalogue.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::mail {

namespace {

BroadcastOutcome Failure(const KestromError& e) {
    BroadcastOutcome o;
    o.send.end = SendEnd::Failed;
    o.send.error = e.number();
    o.send.description = e.description();
    return o;
}

BroadcastOutcome ListsFailed(const KestromError& e) {
    BroadcastOutcome o = Failure(e);
    o.listsFailed = true;
    return o;
}

BroadcastOutcome JournalFailed(const KestromError& e) {
    BroadcastOutcome o = Failure(e);
    o.journalFailed = true;
    return o;
}

constexpr int kRetries = 3;

}  // namespace

BroadcastRun::BroadcastRun(database::Databases& dbs, const Clock& clock,
                           std::unique_ptr<SendRun> send, QObject* parent)
    : QObject(parent), dbs_(dbs), clock_(clock), send_(std::move(send)) {
    send_->setParent(this);
    connect(send_.get(), &SendRun::handing, this, &BroadcastRun::onHanding);
    connect(send_.get(), &SendRun::accepted, this, &BroadcastRun::onAccepted);
    connect(send_.get(), &SendRun::refused, this, &BroadcastRun::onRefused);
    connect(send_.get(), &SendRun::finished, this, &BroadcastRun::onSent);
}

BroadcastRun::~BroadcastRun() {
    stopReading();
    endBatch();
    // A journal left behind keeps what was in flight in doubt.
    if (running_) {
        for (const QString& name : held_)
            database::ReleaseList(dbs_, name, database::ListUse::Broadcast);
    }
}

void BroadcastRun::begin(const QStringList& lists) {
    running_ = true;
    marksFailed_ = false;
    recipients_ = RecipientList{};
    journal_.reset();
    file_.reset();
    journalIndex_.clear();
    inFlight_.clear();
    unmarked_.clear();
    journalError_.reset();
    // Rename and delete of these lists are refused until the end.
    held_ = lists;
    for (const QString& name : held_) database::HoldList(dbs_, name, database::ListUse::Broadcast);
}

void BroadcastRun::failLater(BroadcastOutcome outcome) {
    QMetaObject::invokeMethod(
        this, [this, o = std::move(outcome)] { finish(o); }, Qt::QueuedConnection);
}

void BroadcastRun::start(BroadcastRequest request) {
    if (running_) return;
    request_ = std::move(request);
    resumed_ = false;
    begin(request_.lists);
    try {
        builder_ = std::make_unique<ToListBuilder>(dbs_, request_.lists);
    } catch (const KestromError& e) {
        failLater(ListsFailed(e));
        return;
    }
    job_ = new Job([this] { return builder_->step(); }, this);
    job_->setProgress([this] { Q_EMIT readingList(builder_->currentList(), builder_->bar()); });
    connect(job_, &Job::finished, this, &BroadcastRun::listsRead);
    job_->start();
}

void BroadcastRun::stopReading() {
    if (job_ == nullptr) return;
    // The job may still end its slice: it reports to nobody.
    job_->disconnect(this);
    job_->setProgress({});
    job_->cancel();
    job_->deleteLater();
    job_ = nullptr;
}

void BroadcastRun::listsRead() {
    const std::exception_ptr error = job_->error();
    stopReading();
    try {
        if (error) std::rethrow_exception(error);
    } catch (const KestromError& e) {
        finish(ListsFailed(e));
        return;
    } catch (const std::exception& e) {
        finish(ListsFailed(KestromError(err::EngineError, QString::fromLocal8Bit(e.what()))));
        return;
    }
    recipients_ = std::move(builder_->result());
    builder_.reset();
    SendRequest send = request_.send;
    send.recipients = recipients_.addresses;
    if (request_.journal && !send.recipients.isEmpty()) {
        try {
            file_ = std::make_unique<MessageFile>(send.message);
        } catch (const KestromError& e) {
            finish(Failure(e));
            return;
        }
        NewBroadcast b;
        b.started = QDateTime(clock_.today(), clock_.timeOfDay());
        b.messageName = Trim(request_.messageName);
        b.subject = send.message.subject;
        for (const SendListEntry& l : recipients_.lists) b.lists << l.name;
        b.server = PaceKey(send.server);
        b.sender = EnvelopeSender(send.message);
        b.messageFile = file_->path();
        try {
            journal_ = BroadcastJournal::Create(dbs_, b, recipients_);
        } catch (const KestromError& e) {
            finish(JournalFailed(e));
            return;
        }
        send.messageFile = file_->path();
    }
    sendRecipients(std::move(send), request_.limits);
}

void BroadcastRun::sendRecipients(SendRequest send, const config::SendLimits& limits) {
    if (journal_ || limits.any()) send.perSend = limits.perTransaction;
    send.holdEnd = journal_ != nullptr;
    // A transaction's answers, its count and the next hand-over share one
    // commit, made when the next transaction goes.
    if (journal_ && !dbs_.workspace.inBatch()) {
        dbs_.workspace.BeginBatch();
        ownBatch_ = true;
    }
    send.retries = kRetries;
    send.clock = &clock_;
    try {
        send.pace = OpenSendPace(dbs_, clock_, send.server, limits);
    } catch (const KestromError& e) {
        // Without the counts the limits could not be kept.
        if (limits.any()) {
            finish(JournalFailed(e));
            return;
        }
    }
    send_->start(std::move(send));
}

void BroadcastRun::resume(ResumeRequest request) {
    if (running_) return;
    request_ = BroadcastRequest{};
    request_.limits = request.limits;
    resumed_ = true;
    begin({});
    std::vector<int> skipped;
    SendRequest send = std::move(request.send);
    try {
        file_ = std::make_unique<MessageFile>();
        journal_ = BroadcastJournal::Open(dbs_, request.broadcast, *file_);
        const NewBroadcast& b = journal_->broadcast();
        request_.messageName = b.messageName;
        database::Database& lists = database::Opened(dbs_.ListDb);
        // A list deleted since keeps its name in the journal and gets no marks.
        std::vector<bool> present;
        for (const QString& name : b.lists) {
            present.push_back(lists.tableExists(name));
            if (present.back()) {
                held_ << name;
                database::HoldList(dbs_, name, database::ListUse::Broadcast);
            }
            recipients_.lists.push_back({name, 0, 0});
        }
        // A recipient goes into the list with the rows of the lists still there.
        const auto place = [&](RecipientList& into, const JournalRecipient& r) {
            const int index = static_cast<int>(into.addresses.size());
            into.addresses << r.address;
            ListRow first{-1, -1};
            for (int l : r.lists) {
                if (!present[static_cast<size_t>(l)]) continue;
                if (first.entry < 0) {
                    first.entry = l;
                } else {
                    into.alsoIn.emplace(index, ListRow{l, -1});
                }
            }
            into.rows.push_back(first);
        };
        RecipientList accepted;
        accepted.lists = recipients_.lists;
        const std::vector<bool> leftOut = journal_->leftOut();
        for (const JournalRecipient& r : journal_->recipients()) {
            if (r.state == RecipientState::Accepted) {
                for (int l : r.lists) ++recipients_.lists[static_cast<size_t>(l)].sentCount;
                place(accepted, r);
                continue;
            }
            const bool again = r.state == RecipientState::Waiting ||
                               r.state == RecipientState::RefusedForNow ||
                               (r.state == RecipientState::InFlight && request.inDoubtToo);
            // Left in doubt, or asked to be removed or refused for good since
            // the start.
            if (!again || leftOut[static_cast<size_t>(r.index)]) {
                if (r.state != RecipientState::RefusedForGood &&
                    r.state != RecipientState::Skipped) {
                    skipped.push_back(r.index);
                }
                continue;
            }
            journalIndex_.push_back(r.index);
            place(recipients_, r);
        }
        // The marks of a commit the program did not live to finish: the
        // journal's commit and the lists' are two files.
        QList<int> all(accepted.addresses.size());
        std::iota(all.begin(), all.end(), 0);
        if (const int status = MarkSent(dbs_, accepted, all); status != 0) {
            marksFailed_ = true;
            Q_EMIT markFailed(KestromError(status, ErrorDescription(status)));
        }
        journal_->setState(skipped, RecipientState::Skipped);
        send.message.fromAddr = b.sender;
        send.message.subject = b.subject;
        if (send.server.clientName.isEmpty()) send.server.clientName = SenderDomain(b.sender);
    } catch (const KestromError& e) {
        journal_.reset();
        failLater(JournalFailed(e));
        return;
    }
    send.messageFile = file_->path();
    send.recipients = recipients_.addresses;
    sendRecipients(std::move(send), request_.limits);
}

int BroadcastRun::journalIndex(int recipient) const {
    return journalIndex_.empty() ? recipient : journalIndex_[static_cast<size_t>(recipient)];
}

std::vector<int> BroadcastRun::journalIndexes(const QList<int>& recipients) const {
    std::vector<int> out;
    out.reserve(static_cast<size_t>(recipients.size()));
    for (int r : recipients) out.push_back(journalIndex(r));
    return out;
}

void BroadcastRun::journalFailed(const KestromError& error) {
    if (!journalError_) journalError_ = std::make_unique<KestromError>(error);
    if (send_->isRunning()) send_->cancel();
}

void BroadcastRun::onHanding(const QList<int>& recipients) {
    if (!journal_) return;
    try {
        journal_->setState(journalIndexes(recipients), RecipientState::InFlight);
        const quint64 handOver = ++handOvers_;
        journal_->makeDurable([this, handOver](bool durable) {
            if (!durable) {
                journalFailed(KestromError(err::DiskError, ErrorDescription(err::DiskError)));
            } else if (handOver == handOvers_) {
                // An earlier flush does not cover the later commit.
                send_->releaseEnd();
            }
        });
        inFlight_.insert(recipients.begin(), recipients.end());
    } catch (const KestromError& e) {
        journalFailed(e);
    }
}

void BroadcastRun::onAccepted(const QList<int>& recipients) {
    for (int r : recipients) inFlight_.erase(r);
    if (journal_) {
        try {
            journal_->setState(journalIndexes(recipients), RecipientState::Accepted);
        } catch (const KestromError& e) {
            journalFailed(e);
            return;
        }
        // The marks wait until the next transaction is on its way: the
        // server need not wait for them, and a resume puts right any that
        // a crash loses.
        const bool first = unmarked_.isEmpty();
        unmarked_ += recipients;
        if (first)
            QMetaObject::invokeMethod(this, &BroadcastRun::markAccepted, Qt::QueuedConnection);
    } else {
        unmarked_ += recipients;
        markAccepted();
    }
    Q_EMIT sentShare(send_->counters().sent, send_->counters().recipients);
}

void BroadcastRun::markAccepted() {
    if (unmarked_.isEmpty()) return;
    const int status = MarkSent(dbs_, recipients_, std::exchange(unmarked_, {}));
    if (status != 0 && !marksFailed_) {
        marksFailed_ = true;
        Q_EMIT markFailed(KestromError(status, ErrorDescription(status)));
    }
}

void BroadcastRun::onRefused(const Refusal& refusal) {
    inFlight_.erase(refusal.recipient);
    const bool forGood = refusal.code >= 500 && refusal.code < 600;
    try {
        database::InTransaction(dbs_.workspace, [&] {
            if (journal_) {
                const RecipientState state = !refusal.final ? RecipientState::Waiting
                                             : forGood      ? RecipientState::RefusedForGood
                                                            : RecipientState::RefusedForNow;
                journal_->setRefused(journalIndex(refusal.recipient), state, refusal.reply);
            }
            if (forGood) {
                const ListRow& row = recipients_.rows[static_cast<size_t>(refusal.recipient)];
                database::RecordRefusal(
                    dbs_, {refusal.address, refusal.code, refusal.reply, clock_.today(),
                           row.entry >= 0 ? recipients_.lists[static_cast<size_t>(row.entry)].name
                                          : QString()});
            }
        });
    } catch (const KestromError& e) {
        journalFailed(e);
    }
}

void BroadcastRun::onSent(const SendOutcome& outcome) {
    markAccepted();
    BroadcastOutcome o;
    o.send = outcome;
    if (journalError_) {
        o = JournalFailed(*journalError_);
        o.send.counters = outcome.counters;
        o.send.refusedForGood = outcome.refusedForGood;
        o.send.refusedForNow = outcome.refusedForNow;
    }
    if (journal_) {
        try {
            // Those the server may have taken stay in flight, so a resume
            // calls them in doubt; the rest wait again.
            for (int r : outcome.inDoubt) inFlight_.erase(r);
            std::vector<int> back;
            for (int r : inFlight_) back.push_back(journalIndex(r));
            journal_->setState(back, RecipientState::Waiting);
            o.journal = journal_->counts();
            if (!journal_->closeIfDone()) o.journalId = journal_->id();
        } catch (const KestromError& e) {
            if (!journalError_) o = JournalFailed(e);
            o.journalId = journal_->id();
        }
    }
    // Lists whose recipients the server took record the send.
    if (outcome.end == SendEnd::Sent || outcome.counters.sent > 0 || !journalIndex_.empty()) {
        UpdateSentCounts(dbs_, clock_, recipients_.lists);
    }
    finish(o);
}

void BroadcastRun::cancel() {
    if (!running_) return;
    if (send_->isRunning()) {
        send_->cancel();
        return;
    }
    stopReading();
    builder_.reset();
    BroadcastOutcome o;
    o.send.end = SendEnd::Cancelled;
    finish(o);
}

void BroadcastRun::endBatch() {
    if (!std::exchange(ownBatch_, false)) return;
    try {
        dbs_.workspace.EndBatch();
    } catch (const KestromError&) {
        // What was not committed stays in flight: in doubt for a resume.
    }
}

void BroadcastRun::finish(BroadcastOutcome outcome) {
    if (!running_) return;
    endBatch();
    running_ = false;
    outcome.resumed = resumed_;
    builder_.reset();
    journal_.reset();
    file_.reset();
    for (const QString& name : held_)
        database::ReleaseList(dbs_, name, database::ListUse::Broadcast);
    held_.clear();
    Q_EMIT finished(outcome);
}

}  // namespace kestrom::mail
