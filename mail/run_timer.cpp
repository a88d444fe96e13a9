/*
 * Backs the RunTimer interface with QTimer: QtTimers() returns a factory, each object it makes
 * passes start, stop and isActive on to a QTimer it holds, and the QTimer's timeout comes out as
 * the RunTimer's own signal.
 */
#include "mail/run_timer.h"

#include <QTimer>

namespace kestrom::mail {

namespace {
class QtRunTimer final : public RunTimer {
public:
    QtRunTimer(const QString& name, std::chrono::milliseconds interval) : timer_(this) {
        timer_.setObjectName(name);
        timer_.setInterval(interval);
        connect(&timer_, &QTimer::timeout, this, &RunTimer::timeout);
    }
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};
}  // namespace

MakeTimer QtTimers() {
    return [](const QString& name, std::chrono::milliseconds interval) {
        return std::unique_ptr<RunTimer>(std::make_unique<QtRunTimer>(name, interval));
    };
}

}  // namespace kestrom::mail
