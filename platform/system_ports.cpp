/*
 * Backs the clock, pause and random-number interfaces with Qt's system clock, thread sleep and
 * global generator; it keeps no state of its own.
 */
#include <QRandomGenerator>
#include <QThread>

#include "platform/clock.h"
#include "platform/pause.h"
#include "platform/random.h"

namespace kestrom {

QDate SystemClock::today() const { return QDate::currentDate(); }

QTime SystemClock::timeOfDay() const { return QTime::currentTime(); }

double SystemClock::secondsSinceMidnight() const {
    return QTime(0, 0).msecsTo(QTime::currentTime()) / 1000.0;
}

void ThreadPause::pause(int milliseconds) {
    // A negative value cast to unsigned long would become an enormous wait.
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

double SystemRandom::next() { return QRandomGenerator::global()->generateDouble(); }

}  // namespace kestrom
