#pragma once

namespace platform {

// The device's clocks. Every "now" of the kit comes from here.
// Thread-safe: any thread may read either clock.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time, seconds since 1970-01-01T00:00:00Z.
    virtual double now() const = 0;
    // Monotonic seconds since an arbitrary origin (device boot, or the start of
    // a simulated world). Never goes backwards.
    virtual double uptime() const = 0;
};

} // namespace platform
