#pragma once

#include "platform/Clock.hpp"

namespace platform::linuxos {

// The real clocks: the system clock for wall time, the steady clock for uptime.
// This is the one place of the kit that reads them.
class SystemClock final : public Clock {
public:
    double now() const override;
    double uptime() const override;
};

} // namespace platform::linuxos
