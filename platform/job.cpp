/*
 * Each slice queues the next through the event loop until the step returns false, throws or a
 * cancel is seen; all three endings go through finish.
 */
#include "platform/job.h"

#include <QTimer>

namespace kestrom {

Job::Job(Step step, QObject* parent) : QObject(parent), step_(std::move(step)) {}

void Job::setProgress(std::function<void()> progress, std::chrono::milliseconds every) {
    progress_ = std::move(progress);
    every_ = every;
}

void Job::start() {
    if (running_) return;
    running_ = true;
    cancelled_ = false;
    error_ = nullptr;
    lastProgress_ = now_();
    QTimer::singleShot(0, this, &Job::runSlice);
}

void Job::runSlice() {
    if (!running_) return;
    const auto sliceStart = now_();
    try {
        for (;;) {
            if (cancelled_ || !step_()) {
                finish();
                return;
            }
            // Checked after the step, so a slow unit overruns: with a 15 ms slice and 10 ms units,
            // two run and the slice ends at 20.
            if (now_() - sliceStart >= slice_) break;
        }
    } catch (...) {
        error_ = std::current_exception();
        finish();
        return;
    }
    const auto now = now_();
    if (progress_ && now - lastProgress_ >= every_) {
        lastProgress_ = now;
        progress_();
    }
    QTimer::singleShot(0, this, &Job::runSlice);
}

void Job::finish() {
    // Cleared before the signal, so a slot on finished can call start again.
    running_ = false;
    if (progress_) progress_();
    Q_EMIT finished();
}

}  // namespace kestrom
