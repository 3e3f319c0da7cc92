#pragma once

#include <cstdint>
#include <optional>

namespace orvane {

// The state of one place's in-app action.
enum class InAppActionStatus : std::int64_t {
    // Shown and finished (or taken down): not offered again until the state
    // returns to waitingForAction.
    done = 0,
    // Being shown by the host.
    inProgress = 1,
    // The initial state: offered when its condition holds.
    waitingForAction = 2,
};

// None for a value outside 0 to 2.
constexpr std::optional<InAppActionStatus> inAppActionStatusFromRawValue(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<InAppActionStatus>(rawValue);
}

constexpr std::int64_t rawValue(InAppActionStatus status) {
    return static_cast<std::int64_t>(status);
}

} // namespace orvane
