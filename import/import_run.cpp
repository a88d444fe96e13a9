#include "import/import_run.h"

#include "database/recordset_target.h"
#include "database/workspace.h"

namespace kestrom::import {

bool CheckedTarget::IsAbsent(const QString& address) {
    const bool absent = target_.IsAbsent(address);
    try {
        RaiseIfFailed(target_.lookupError());
    } catch (const KestromError& e) {
        if (!failure_) failure_ = e;
        throw;
    }
    return absent;
}

int CheckedTarget::Add(const QString& address) { return target_.Add(address); }

void ImportJob::start(database::Workspace& workspace, Job::Step step,
                      std::function<void()> progress, Ended ended) {
    stop();
    workspace_ = &workspace;
    batchOpen_ = !workspace.inBatch();
    if (batchOpen_) workspace.BeginBatch();
    job_ = new Job(std::move(step), owner_);
    job_->setProgress(std::move(progress));
    QObject::connect(job_, &Job::finished, owner_, [this, ended = std::move(ended)] {
        Outcome outcome;
        outcome.failure = job_->error();
        job_->deleteLater();
        job_ = nullptr;
        outcome.commitError = endBatch();
        ended(outcome);
    });
    job_->start();
}

bool ImportJob::stop() {
    if (job_ == nullptr) return false;
    // Deleted at once: a slice still queued must not reach a closing window.
    QObject::disconnect(job_, nullptr, owner_, nullptr);
    job_->cancel();
    delete job_.data();
    job_ = nullptr;
    endBatch();
    return true;
}

std::optional<KestromError> ImportJob::endBatch() {
    if (!batchOpen_) return std::nullopt;
    batchOpen_ = false;
    try {
        workspace_->EndBatch();
    } catch (const KestromError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace kestrom::import
