#pragma once

#include <cstdlib>

namespace orvane::bench {

// The suite runs each benchmark program once, briefly, with
// ORVANE_BENCH_SMOKE set, so that none rots unseen. A case that asks for a
// minimum time of its own takes it through here, so that in the suite's run
// it gives way to the suite's brief one.
inline double minTime(double seconds) {
    return std::getenv("ORVANE_BENCH_SMOKE") != nullptr ? 0.001 : seconds;
}

} // namespace orvane::bench
