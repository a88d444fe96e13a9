#pragma once

namespace kestrom {

class Random {
public:
    virtual ~Random() = default;
    // A number in [0, 1).
    virtual double next() = 0;
};

class SystemRandom final : public Random {
public:
    double next() override;
};

}  // namespace kestrom
