#pragma once

#include "platform/Clock.hpp"

#include <atomic>

namespace platform::sim {

// The simulated world's clock. It moves only when the world advances it.
// Wall time starts at `epochSeconds` (default 2026-01-01T00:00:00Z); uptime
// starts at 0.
class VirtualClock final : public Clock {
public:
    static constexpr double defaultEpochSeconds = 1767225600.0;

    explicit VirtualClock(double epochSeconds = defaultEpochSeconds) : epoch_(epochSeconds) {}

    double now() const override { return epoch_ + elapsed_.load(); }
    double uptime() const override { return elapsed_.load(); }

    // Seconds elapsed since the world began.
    double elapsed() const { return elapsed_.load(); }
    // REQUIRES: seconds >= elapsed(); the clock never goes back.
    void setElapsed(double seconds) { elapsed_.store(seconds); }

private:
    const double epoch_;
    std::atomic<double> elapsed_{0.0};
};

} // namespace platform::sim
