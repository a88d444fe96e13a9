#pragma once

// What the imports that run as a job share: the target list whose failed
// lookups end the run, the job that runs the loop inside one batch of the
// list database, and the end of a run, which counts what reached the list.

#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "addresses/address_rules.h"
#include "import/import_source.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"

class QObject;

namespace kestrom::database {
class RecordsetTarget;
class Workspace;
}  // namespace kestrom::database

namespace kestrom::import {

// The error a run's loop ended with; any other exception is an engine error.
KestromError ErrorOf(const std::exception_ptr& failure);

// The open target list for a run: a lookup that fails throws its error,
// where the list would otherwise count every later address as one already
// there. The first failure is kept for callers that swallow it.
class CheckedTarget final : public addresses::AddressTarget {
public:
    explicit CheckedTarget(database::RecordsetTarget& target) : target_(target) {}
    bool IsAbsent(const QString& address) override;
    int Add(const QString& address) override;
    bool AddIfAbsent(const QString& address) override;
    const std::optional<KestromError>& failure() const { return failure_; }

private:
    // Throws the error of the target's last lookup, if it failed, and keeps
    // the first.
    void checkLookup();

    database::RecordsetTarget& target_;
    std::optional<KestromError> failure_;
};

// The batch of a run: opened unless the workspace is in one already, and
// then ended by the run alone.
class OwnBatch {
public:
    void begin(database::Workspace& workspace);
    // The error of the batch's last commit, which failed.
    std::optional<KestromError> end();

private:
    database::Workspace* workspace_ = nullptr;
};

// An import loop run as a Job, everything it writes in one batch (or in the
// batch of an operation that batches already).
class ImportJob {
public:
    struct Outcome {
        std::exception_ptr failure;               // what ended the loop, if anything
        std::optional<KestromError> commitError;  // the batch's last commit failed
    };
    using Ended = std::function<void(const Outcome&)>;

    // The job's slices are timers of the owner, so they end with it.
    explicit ImportJob(QObject* owner) : owner_(owner) {}
    ~ImportJob() { stop(); }
    ImportJob(const ImportJob&) = delete;
    ImportJob& operator=(const ImportJob&) = delete;

    // progress runs about every 50 ms and once at the end; ended once, after
    // the loop has ended by itself and the batch has ended.
    void start(database::Workspace& workspace, Job::Step step, std::function<void()> progress,
               Ended ended);
    bool running() const { return job_ != nullptr; }
    // Ends a run without a word, and its batch: false when none ran; the
    // batch's commit error, if its commit failed.
    bool stop(std::optional<KestromError>* commitError = nullptr);

private:
    QObject* owner_;
    QPointer<Job> job_;
    OwnBatch batch_;
};

// The run of a source that imports as a job: its counters, reported as
// they change, the checked target, and its end, after which the total
// counts only what the run left in the list.
class ImportRunner {
public:
    ImportRunner(database::Workspace& workspace, ImportSource& source);
    ~ImportRunner();
    ImportRunner(const ImportRunner&) = delete;
    ImportRunner& operator=(const ImportRunner&) = delete;

    // Counters from 0 and the checked target over `target`; false when the
    // target cannot be read, after the run has ended with that failure.
    bool begin(database::RecordsetTarget& target, const QString& where);
    ImportCounters& counters() { return counters_; }
    CheckedTarget& target() { return *checked_; }

    // Runs the step as a job; `ended` then finishes the run, or starts it
    // again for what came meanwhile.
    void start(Job::Step step, std::function<void(const ImportJob::Outcome&)> ended);
    // From begin until finished has been signalled.
    bool running() const { return running_; }
    bool stepping() const { return job_.running(); }
    // Stops the job and ends its batch; the run goes on.
    void stopJob() { job_.stop(); }

    // The end: finished with the outcome, its counters the run's own. The
    // signal comes from the event loop, once the caller has returned.
    void finish(ImportOutcome outcome);
    // Stops the job: Cancelled, with what was added kept.
    void cancel(const QString& where);
    // Stops without a signal; false when nothing ran.
    bool stop();

private:
    void countWhatStayed(ImportOutcome& outcome);

    database::Workspace& workspace_;
    ImportSource& source_;
    ImportJob job_;
    database::RecordsetTarget* target_ = nullptr;
    std::unique_ptr<CheckedTarget> checked_;
    ImportCounters counters_;
    long rowsBefore_ = 0;
    bool running_ = false;
    quint64 generation_ = 0;  // counts stops: a finished queued before one is dropped
};

}  // namespace kestrom::import
