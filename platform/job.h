#pragma once

#include <QObject>
#include <chrono>
#include <exception>
#include <functional>

namespace kestrom {

// A long local loop run in slices on the user-interface thread, so that the
// window keeps painting and answering while it runs. The step is called
// again and again for about a slice's time, then the event loop gets its
// turn on a 0 ms timer before the next slice. The caller keeps whatever the
// loop writes in one Workspace::Batch for the job's life.
class Job : public QObject {
    Q_OBJECT

public:
    // One unit of work; false when nothing remains. An exception ends the job.
    using Step = std::function<bool()>;
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    explicit Job(Step step, QObject* parent = nullptr);

    void setSlice(std::chrono::milliseconds slice) { slice_ = slice; }
    // Called after a slice when at least `every` has passed since the last
    // call, and once when the job ends: about 20 updates a second at most.
    void setProgress(std::function<void()> progress,
                     std::chrono::milliseconds every = std::chrono::milliseconds(50));
    // The time slices are measured by (a test's own clock).
    void setClock(Now now) { now_ = std::move(now); }

    // Schedules the first slice; finished comes when the job has ended, by
    // its last step, a cancel or an exception (kept in error()).
    void start();
    // No unit starts after the current one.
    void cancel() { cancelled_ = true; }
    bool isRunning() const { return running_; }
    bool wasCancelled() const { return cancelled_; }
    // The exception that ended the job, if one did.
    std::exception_ptr error() const { return error_; }

Q_SIGNALS:
    void finished();

private:
    void runSlice();
    void finish();

    Step step_;
    std::function<void()> progress_;
    std::chrono::milliseconds every_{50};
    std::chrono::milliseconds slice_{15};
    Now now_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point lastProgress_{};
    bool running_ = false;
    bool cancelled_ = false;
    std::exception_ptr error_;
};

}  // namespace kestrom
