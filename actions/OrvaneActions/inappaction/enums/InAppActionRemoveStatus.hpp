#pragma once

#include <cstdint>
#include <optional>

namespace orvane {

// Why the current in-app action is taken down.
enum class InAppActionRemoveStatus : std::int64_t {
    // Its place is no longer among the in-app contents in proximity.
    notInProximity = 0,
    // Its place is still in proximity but its condition no longer holds.
    conditionNotValid = 1,
};

// None for a value other than 0 and 1.
constexpr std::optional<InAppActionRemoveStatus> inAppActionRemoveStatusFromRawValue(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 1) return std::nullopt;
    return static_cast<InAppActionRemoveStatus>(rawValue);
}

constexpr std::int64_t rawValue(InAppActionRemoveStatus status) {
    return static_cast<std::int64_t>(status);
}

// The case's name, for logs.
constexpr const char* description(InAppActionRemoveStatus status) {
    return status == InAppActionRemoveStatus::notInProximity ? "notInProximity" : "conditionNotValid";
}

} // namespace orvane
