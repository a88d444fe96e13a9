#pragma once

// The timers of a run (the connection watchdog of a send), behind a small
// interface so that a test fires them instead of waiting for them.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace kestrom::mail {

// A repeating timer.
class RunTimer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();
};

// Makes a timer of that interval; the name is the design's (tmrNet).
using MakeTimer =
    std::function<std::unique_ptr<RunTimer>(const QString& name, std::chrono::milliseconds)>;

// Timers on QTimer; the QTimer carries the name as its objectName.
MakeTimer QtTimers();

}  // namespace kestrom::mail
