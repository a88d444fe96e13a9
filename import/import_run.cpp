/*
 * Runs an import loop as a Job and ends it with a total that matches the list. ImportRunner::begin
 * notes the row count and wraps the target in a CheckedTarget; start then hands the step to
 * ImportJob, which opens an OwnBatch around the Job. When the loop ends by itself, the batch ends
 * before the caller's callback runs, so finish can count the rows that really stayed. stop raises
 * generation_, and a finished signal still waiting in the event loop is then dropped. begin has to
 * come before start.
 */
#include "import/import_run.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "database/recordset_target.h"
#include "database/workspace.h"
#include "platform/error_catalogue.h"

namespace kestrom::import {

KestromError ErrorOf(const std::exception_ptr& failure) {
    try {
        // An exception_ptr is read by rethrowing it, so failure must not be null. A KestromError
        // comes back as it is; anything else, a std::bad_alloc for example, turns into
        // EngineError.
        std::rethrow_exception(failure);
    } catch (const KestromError& e) {
        return e;
    } catch (...) {
        return KestromError(err::EngineError, ErrorDescription(err::EngineError));
    }
}

void CheckedTarget::checkLookup() {
    try {
        RaiseIfFailed(target_.lookupError());
    } catch (const KestromError& e) {
        if (!failure_) failure_ = e;
        throw;
    }
}

bool CheckedTarget::IsAbsent(const QString& address) {
    const bool absent = target_.IsAbsent(address);
    // IsAbsent answers with a plain bool, so the error is asked for after the call and before the
    // answer is used.
    checkLookup();
    return absent;
}

int CheckedTarget::Add(const QString& address) { return target_.Add(address); }

bool CheckedTarget::AddIfAbsent(const QString& address) {
    const bool added = target_.AddIfAbsent(address);
    checkLookup();
    return added;
}

void ImportJob::start(database::Workspace& workspace, Job::Step step,
                      std::function<void()> progress, Ended ended) {
    stop();
    batch_.begin(workspace);
    job_ = new Job(std::move(step), owner_);
    job_->setProgress(std::move(progress));
    QObject::connect(job_, &Job::finished, owner_, [this, ended = std::move(ended)] {
        Outcome outcome;
        outcome.failure = job_->error();
        // The job is still emitting finished, so it is deleted later. job_ is cleared before ended
        // runs, which may therefore call start again.
        job_->deleteLater();
        job_ = nullptr;
        outcome.commitError = batch_.end();
        ended(outcome);
    });
    job_->start();
}

bool ImportJob::stop(std::optional<KestromError>* commitError) {
    if (job_ == nullptr) return false;
    // Deleted at once: a slice still queued must not reach a closing window.
    QObject::disconnect(job_, nullptr, owner_, nullptr);
    job_->cancel();
    delete job_.data();
    job_ = nullptr;
    const std::optional<KestromError> failed = batch_.end();
    if (commitError != nullptr) *commitError = failed;
    return true;
}

void OwnBatch::begin(database::Workspace& workspace) {
    // Inside an outer batch workspace_ stays null, so end leaves that batch to whoever opened it.
    if (workspace.inBatch()) return;
    workspace.BeginBatch();
    workspace_ = &workspace;
}

std::optional<KestromError> OwnBatch::end() {
    if (workspace_ == nullptr) return std::nullopt;
    // Cleared before EndBatch, so a further call of end does nothing even if the commit throws.
    database::Workspace& workspace = *std::exchange(workspace_, nullptr);
    try {
        workspace.EndBatch();
    } catch (const KestromError& e) {
        return e;
    }
    return std::nullopt;
}

ImportRunner::ImportRunner(database::Workspace& workspace, ImportSource& source)
    : workspace_(workspace), source_(source), job_(&source) {}

ImportRunner::~ImportRunner() { stop(); }

bool ImportRunner::begin(database::RecordsetTarget& target, const QString& where) {
    stop();
    counters_ = {};
    target_ = &target;
    checked_ = std::make_unique<CheckedTarget>(target);
    running_ = true;
    try {
        rowsBefore_ = target.RowCount();
    } catch (const KestromError& e) {
        // Cleared so that countWhatStayed does not ask the unreadable target for its rows again.
        target_ = nullptr;
        finish({ImportEnd::Failed, {}, ImportFailure{e, where}});
        return false;
    }
    return true;
}

void ImportRunner::start(Job::Step step, std::function<void(const ImportJob::Outcome&)> ended) {
    job_.start(
        workspace_, std::move(step), [this] { Q_EMIT source_.countersChanged(counters_); },
        std::move(ended));
}

void ImportRunner::countWhatStayed(ImportOutcome& outcome) {
    if (outcome.end == ImportEnd::Completed || target_ == nullptr) return;
    // Adds that a failed commit took back are not in the list.
    try {
        // With 100 rows before, 130 now and 50 counted as imported, 30 stayed and the total
        // becomes 30. If rows went missing meanwhile, max keeps it from going below 0.
        const long stayed = std::max(0L, target_->RowCount() - rowsBefore_);
        ImportCounters& c = outcome.counters;
        c.totalImported = static_cast<int>(std::min<long>(c.totalImported, stayed));
    } catch (const KestromError&) {
        // The count as the run made it is all there is to show.
    }
}

void ImportRunner::finish(ImportOutcome outcome) {
    job_.stop();
    outcome.counters = counters_;
    countWhatStayed(outcome);
    counters_ = outcome.counters;
    checked_.reset();
    target_ = nullptr;
    QTimer::singleShot(0, &source_, [this, outcome, generation = generation_] {
        if (generation != generation_) return;  // stopped meanwhile
        running_ = false;
        Q_EMIT source_.countersChanged(outcome.counters);
        Q_EMIT source_.finished(outcome);
    });
}

void ImportRunner::cancel(const QString& where) {
    if (!running_ || !job_.running()) return;
    std::optional<KestromError> commitError;
    job_.stop(&commitError);
    ImportOutcome outcome{ImportEnd::Cancelled, {}, {}};
    if (commitError) outcome = {ImportEnd::Failed, {}, ImportFailure{*commitError, where}};
    finish(std::move(outcome));
}

bool ImportRunner::stop() {
    const bool was = running_;
    running_ = false;
    ++generation_;
    job_.stop();
    checked_.reset();
    target_ = nullptr;
    return was;
}

}  // namespace kestrom::import
