#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace kestrom::test {

// Runs the event loop until the condition holds, looking at it on a short
// timer; false when it did not within the time.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    // Windows closed before the wait are deleted here: a nested loop leaves
    // the deletions posted outside it alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (condition()) return true;
    QEventLoop loop;
    bool met = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition()) {
            met = true;
            loop.quit();
        }
    });
    look.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return met;
}

// Lets the event loop run for a while (to see that nothing more arrives).
inline void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace kestrom::test
