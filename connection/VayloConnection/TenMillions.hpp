#pragma once

namespace vaylo {

// Ten million: distances (metres) at or beyond it count as no distance.
inline constexpr double tenMillions = 10'000'000.0;

} // namespace vaylo
