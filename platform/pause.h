#pragma once

namespace kestrom {

// Halts the calling thread for a while.
class Pause {
public:
    virtual ~Pause() = default;
    virtual void pause(int milliseconds) = 0;
};

class ThreadPause final : public Pause {
public:
    void pause(int milliseconds) override;
};

}  // namespace kestrom
