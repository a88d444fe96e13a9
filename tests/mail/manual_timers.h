/*
 * Stands in for real timers: code under test gets its timers from make(), and a test makes them
 * tick with fire(), without waiting.
 */
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "mail/run_timer.h"

namespace kestrom::mail::test {

// Timers that tick only when the test says so.
class ManualTimers {
public:
    // The returned function keeps a pointer to this object, which must outlive its use. The
    // interval is ignored.
    MakeTimer make() {
        return [this](const QString& name, std::chrono::milliseconds) {
            auto timer = std::make_unique<Timer>();
            timer->setObjectName(name);
            // The caller owns the timer; the QPointer kept here turns null once it is deleted.
            made_.push_back(timer.get());
            return std::unique_ptr<RunTimer>(std::move(timer));
        };
    }

    // One tick of every running timer of that name; how many ticked.
    int fire(const QString& name, int times = 1) {
        int fired = 0;
        for (int i = 0; i < times; ++i) {
            // Goes through a copy, because a slot may make new timers and so change made_ during
            // the loop.
            for (const QPointer<Timer>& t : std::vector<QPointer<Timer>>(made_)) {
                if (t && t->objectName() == name && t->isActive()) {
                    Q_EMIT t->timeout();
                    ++fired;
                }
            }
        }
        return fired;
    }
    bool anyActive(const QString& name) const {
        for (const QPointer<Timer>& t : made_) {
            if (t && t->objectName() == name && t->isActive()) return true;
        }
        return false;
    }

private:
    class Timer final : public RunTimer {
    public:
        void start() override { active_ = true; }
        void stop() override { active_ = false; }
        bool isActive() const override { return active_; }

    private:
        bool active_ = false;
    };

    std::vector<QPointer<Timer>> made_;
};

}  // namespace kestrom::mail::test
