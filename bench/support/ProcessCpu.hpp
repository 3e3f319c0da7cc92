#pragma once

#include <time.h>

namespace orvane::bench {

// The CPU time of the whole process so far (user + system, every thread), in
// seconds: what a case reads before and after the work it times.
inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace orvane::bench
