/*
 * Runs a POP3 session as a chain of commands. Tick() sends the command named by next_ and sets
 * state_ to what its answer will mean; onDone() reads state_, picks the following command and arms
 * the next tick. Fetched messages go to the judge, and what it stores is committed to the
 * workspace before the session is closed. Completion, failure and cancel leave through end(),
 * which emits finished, while stop() ends the session silently.
 */
#include "requests/pop_download.h"

#include "database/workspace.h"
#include "platform/text.h"
#include "requests/message_sender.h"

namespace kestrom::requests {

PopDownload::PopDownload(database::Workspace& workspace,
                         std::unique_ptr<net::MailTransport> transport, QObject* parent)
    : QObject(parent), workspace_(workspace), transport_(std::move(transport)) {
    connect(transport_.get(), &net::MailTransport::Done, this, &PopDownload::onDone);
    connect(transport_.get(), &net::MailTransport::AsyncError, this, &PopDownload::onAsyncError);
}

PopDownload::~PopDownload() { stop(); }

void PopDownload::start(const net::ServerSettings& server, MessageJudge& judge) {
    // A download still running is dropped first, without a finished signal, so its state cannot
    // mix with the new one.
    stop();
    judge_ = &judge;
    host_ = server.host;
    counters_ = {};
    index_ = 0;
    noMessages_ = false;
    next_ = NextCommand::Fetch;
    toDelete_.clear();
    armed_ = false;
    running_ = true;
    // A batch that is already open belongs to someone else: it is used and committed into, but
    // endBatch() leaves it open.
    ownsBatch_ = !workspace_.inBatch();
    if (ownsBatch_) workspace_.BeginBatch();
    // Set before Connect, because both onDone() and onAsyncError() read state_ to tell a login's
    // answer from a later one.
    state_ = DownloadState::LoggedIn;
    transport_->Connect(server, true);
}

void PopDownload::arm() {
    armed_ = true;
    Q_EMIT tickWanted();
}

void PopDownload::Tick() {
    // A tick nobody asked for does nothing, so no command is sent while the answer to another is
    // awaited.
    if (!running_ || !armed_) return;
    armed_ = false;
    switch (next_) {
        case NextCommand::Fetch:
            if (index_ < counters_.messages) {
                state_ = DownloadState::Fetched;
                // index_ is the number of the last message fetched, and POP3 counts from 1. With 3
                // messages the ticks fetch 1, 2 and 3; the next finds index_ at 3 and closes.
                ++index_;
                if (judge_->readsWholeMessages()) {
                    transport_->Fetch(index_);
                } else {
                    transport_->FetchHeader(index_);
                }
            } else {
                close();
            }
            return;
        case NextCommand::Delete:
            state_ = DownloadState::Deleted;
            // The number stays at the front of the queue until onDone() has the server's answer
            // and removes it.
            transport_->Delete(toDelete_.front());
            return;
        case NextCommand::Close:
            close();
            return;
    }
}

// The server removes the deleted messages at QUIT: what their requests
// stored is committed before it.
void PopDownload::close() {
    try {
        workspace_.CommitBatch();
    } catch (const KestromError& e) {
        return fail(FailedAt::Judging, e);
    }
    state_ = DownloadState::Closed;
    transport_->Close();
}

void PopDownload::onDone() {
    if (!running_) return;
    switch (state_) {
        case DownloadState::LoggedIn:
            counters_.messages = transport_->messageCount();
            index_ = 0;
            if (counters_.messages > 0) {
                next_ = NextCommand::Fetch;
                arm();
            } else {
                // An empty mailbox is closed at once, without a tick; the flag makes the Closed
                // answer report NoMessages instead of Completed.
                noMessages_ = true;
                close();
            }
            return;
        case DownloadState::Fetched:
            return judgeFetched();
        case DownloadState::Deleted:
            ++counters_.deleted;
            toDelete_.erase(toDelete_.begin());
            if (!toDelete_.empty()) {
                next_ = NextCommand::Delete;
            } else {
                next_ = index_ < counters_.messages ? NextCommand::Fetch : NextCommand::Close;
            }
            arm();
            return;
        case DownloadState::Closed: {
            DownloadOutcome outcome;
            outcome.end = noMessages_ ? DownloadEnd::NoMessages : DownloadEnd::Completed;
            // Everything was committed before QUIT; a failure to end the
            // batch is still told.
            if (const std::optional<KestromError> failed = endBatch()) {
                outcome.end = DownloadEnd::Failed;
                outcome.at = FailedAt::Judging;
                outcome.error = *failed;
            }
            return end(outcome);
        }
    }
}

void PopDownload::judgeFetched() {
    FetchedMessage message;
    message.number = index_;
    message.raw = transport_->fetchedMessage();
    // A message that cannot be read is no request: it stays.
    if (transport_->Decode() == 0) message.headerText = Trim(transport_->headerText());
    message.sender = SenderAddress(message.raw);
    try {
        if (judge_->Judge(message) == NextCommand::Delete) toDelete_.push_back(index_);
        ++counters_.handled;
        // The product is taken in 64 bits, as an int would overflow from 21,474,837 handled
        // messages on. The division rounds down: 3 of 8 gives 37.
        Q_EMIT progress(static_cast<int>(static_cast<qint64>(counters_.handled) * 100 /
                                         std::max(1, counters_.messages)));
        const int held = judge_->held();
        // With 450 messages whose requests are all held, bursts are stored after messages 200, 400
        // and 450; the last one is stored because no further message would fill it.
        if (held >= kBurst || (held > 0 && index_ >= counters_.messages)) storeBurst();
    } catch (const KestromError& e) {
        return fail(FailedAt::Judging, e);
    }
    // Queued deletes go out before the next fetch. A delete the judge asked for directly may
    // precede its commit, since the server only marks the message until QUIT and close() commits
    // first.
    next_ = toDelete_.empty() ? NextCommand::Fetch : NextCommand::Delete;
    arm();
}

// The adds of a burst run back to back, not each after a wait for the
// server, and their messages go only once they are committed.
void PopDownload::storeBurst() {
    const std::vector<int> met = judge_->StoreHeld();
    workspace_.CommitBatch();
    toDelete_.insert(toDelete_.end(), met.begin(), met.end());
}

std::optional<KestromError> PopDownload::storeHeldAtEnd() {
    if (judge_ == nullptr || judge_->held() == 0) return std::nullopt;
    try {
        judge_->StoreHeld();
    } catch (const KestromError& e) {
        return e;
    }
    return std::nullopt;
}

void PopDownload::onAsyncError(const KestromError& error) {
    if (!running_) return;
    fail(state_ == DownloadState::LoggedIn ? FailedAt::Connecting : FailedAt::Session, error);
}

// No QUIT after a failure: the server keeps every message, and the next
// download meets the unfinished requests again.
void PopDownload::fail(FailedAt at, const KestromError& error) {
    transport_->Reset();
    // After a judge's failure the held requests are not tried again.
    if (at != FailedAt::Judging) storeHeldAtEnd();
    // The error that ended the download is the one reported; a further one from ending the batch
    // is not.
    endBatch();
    DownloadOutcome outcome;
    outcome.end = DownloadEnd::Failed;
    outcome.at = at;
    outcome.error = error;
    end(outcome);
}

void PopDownload::cancel() {
    if (!running_) return;
    transport_->Reset();
    const std::optional<KestromError> failed = storeHeldAtEnd();
    endBatch();
    DownloadOutcome outcome;
    outcome.end = DownloadEnd::Cancelled;
    if (failed) {
        outcome.end = DownloadEnd::Failed;
        outcome.at = FailedAt::Judging;
        outcome.error = *failed;
    }
    end(outcome);
}

// Leaves the judge untouched. The destructor comes through here, and by then the owner may already
// have destroyed the judge.
bool PopDownload::stop() {
    if (!running_) return false;
    transport_->Reset();
    endBatch();
    running_ = false;
    armed_ = false;
    judge_ = nullptr;
    return true;
}

void PopDownload::end(DownloadOutcome outcome) {
    // Cleared before the signal, so that a receiver finds the download ended: the stop() which
    // frmPopImport calls while handling finished then does nothing.
    running_ = false;
    armed_ = false;
    judge_ = nullptr;
    outcome.counters = counters_;
    outcome.host = host_;
    Q_EMIT finished(outcome);
}

std::optional<KestromError> PopDownload::endBatch() {
    if (!ownsBatch_) return std::nullopt;
    // Cleared before the call that may throw, so the batch is ended at most once.
    ownsBatch_ = false;
    try {
        workspace_.EndBatch();
    } catch (const KestromError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace kestrom::requests
