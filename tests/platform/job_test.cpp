#include "platform/job.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>
#include <vector>

#include "platform/kestrom_error.h"
#include "tests/support/event_loop.h"

namespace kestrom {
namespace {

using namespace std::chrono_literals;

// Starts the job and lets the event loop run until it has finished; false
// when it was cancelled.
bool RunToEnd(Job& job) {
    bool finished = false;
    QObject::connect(&job, &Job::finished, [&] { finished = true; });
    job.start();
    EXPECT_TRUE(test::WaitUntil([&] { return finished; }));
    return !job.wasCancelled();
}

// A loop of `units` steps where each step takes 1 ms of a fake clock.
struct FakeLoop {
    explicit FakeLoop(int total) : units(total) {}

    Job::Step step() {
        return [this] {
            now += 1ms;
            return ++done < units;
        };
    }
    Job::Now clock() {
        return [this] { return now; };
    }

    int units;
    int done = 0;
    std::chrono::steady_clock::time_point now{};
};

// Each slice runs about 15 ms of work; progress is coalesced to one call per
// `every` and always comes once at the end, after the last unit.
TEST(JobTest, RunsInSlicesWithCoalescedProgress) {
    const struct {
        std::chrono::milliseconds every;
        std::vector<int> calls;  // units done at each progress call
    } cases[] = {
        {0ms, {15, 30, 45, 60, 64}},
        {30ms, {30, 60, 64}},
        {1000ms, {64}},
    };
    for (const auto& c : cases) {
        FakeLoop loop(64);
        Job job(loop.step());
        job.setClock(loop.clock());
        std::vector<int> calls;
        job.setProgress([&] { calls.push_back(loop.done); }, c.every);
        EXPECT_TRUE(RunToEnd(job));
        EXPECT_EQ(loop.done, 64);
        EXPECT_EQ(calls, c.calls) << c.every.count();
        EXPECT_FALSE(job.isRunning());
    }
}

// Between slices the event loop runs: a timer set during the first slice
// fires while the job still has work, and can cancel it.
TEST(JobTest, EventsAreAnsweredBetweenSlicesAndCancelStopsTheJob) {
    FakeLoop loop(1'000'000);
    Job* running = nullptr;
    int doneWhenTimerFired = -1;
    Job job([&, step = loop.step()] {
        if (loop.done == 0) {
            QTimer::singleShot(0, [&] {
                doneWhenTimerFired = loop.done;
                running->cancel();
            });
        }
        return step();
    });
    running = &job;
    job.setClock(loop.clock());
    EXPECT_FALSE(RunToEnd(job));
    EXPECT_TRUE(job.wasCancelled());
    EXPECT_EQ(doneWhenTimerFired, 15);  // right after the first slice
    EXPECT_EQ(loop.done, 15);           // no unit started after the cancel
}

TEST(JobTest, AnErrorOfTheStepEndsTheJobAndIsKeptForWhoeverItFinishes) {
    int calls = 0;
    Job job([&]() -> bool {
        if (++calls == 3) throw KestromError(3026, QStringLiteral("The disk is full."));
        return true;
    });
    RunToEnd(job);
    ASSERT_TRUE(job.error());
    try {
        std::rethrow_exception(job.error());
    } catch (const KestromError& e) {
        EXPECT_EQ(e.number(), 3026);
    }
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(job.isRunning());
}

}  // namespace
}  // namespace kestrom
