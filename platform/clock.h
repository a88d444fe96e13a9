/*
 * Code that takes a Clock reads date and time through virtual calls, so an implementation with set
 * times can replace SystemClock in it.
 */
#pragma once

#include <QDate>
#include <QTime>

namespace kestrom {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    virtual QTime timeOfDay() const = 0;
    // Seconds since midnight, with fractions.
    virtual double secondsSinceMidnight() const = 0;
};

class SystemClock final : public Clock {
public:
    QDate today() const override;
    QTime timeOfDay() const override;
    double secondsSinceMidnight() const override;
};

}  // namespace kestrom
