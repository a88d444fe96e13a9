#pragma once

// What the imports that run as a job share: the target list whose failed
// lookups end the run, and the job that runs the loop inside one batch of
// the list database.

#include <QPointer>
#include <exception>
#include <functional>
#include <optional>

#include "addresses/address_rules.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"

class QObject;

namespace kestrom::database {
class RecordsetTarget;
class Workspace;
}  // namespace kestrom::database

namespace kestrom::import {

// The open target list for a run: a lookup that fails throws its error,
// where the list would otherwise count every later address as one already
// there. The first failure is kept for callers that swallow it.
class CheckedTarget final : public addresses::AddressTarget {
public:
    explicit CheckedTarget(database::RecordsetTarget& target) : target_(target) {}
    bool IsAbsent(const QString& address) override;
    int Add(const QString& address) override;
    const std::optional<KestromError>& failure() const { return failure_; }

private:
    database::RecordsetTarget& target_;
    std::optional<KestromError> failure_;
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
    // Ends a run without a word, and its batch; false when none ran.
    bool stop();

private:
    std::optional<KestromError> endBatch();

    QObject* owner_;
    QPointer<Job> job_;
    database::Workspace* workspace_ = nullptr;
    bool batchOpen_ = false;  // the batch is this run's own
};

}  // namespace kestrom::import
